// FAT volumes: the probe, which finds the volume on a disk's bytes, and
// the volumes opened on bytes in memory.
#include "platform/drive/fat.h"

#include "platform/drive/fat_volume.h"

namespace dos {
namespace {

// A decoded disk with no BPB whose tracks carry more sectors, or which has
// more tracks, than its FAT ID's geometry: the disk that geometry lays out,
// as DOS reads it. False when the disk is no such one.
bool cut_to_fat_id(const image::Raw& disk, image::Raw& out) {
  if (disk.bytes.size() < 515 || disk.sector != 512) return false;
  unsigned cylinders, heads, sectors;
  if (!fat::media_geometry(disk.bytes[512], cylinders, heads, sectors)) return false;
  if (disk.bytes[513] != 0xFF || disk.bytes[514] != 0xFF) return false;
  if (disk.cylinders == cylinders && disk.heads == heads && disk.sectors == sectors) return false;
  return image::cut_disk(disk, cylinders, heads, sectors, out);
}

std::unique_ptr<Volume> open_source(std::unique_ptr<Source> src) {
  fat::Layout l;
  if (!fat::find_volume(*src, l)) return nullptr;
  return fat::make_volume(std::move(src), l);
}

}  // namespace

std::unique_ptr<Volume> probe_fat(Medium& m) {
  if (!m.bytes) return nullptr;
  fat::Layout l;
  if (fat::find_volume(*m.bytes, l)) return fat::make_volume(std::move(m.bytes), l);
  image::Raw cut;
  if (const image::Raw* disk = m.bytes->decoded(); disk && cut_to_fat_id(*disk, cut))
    return open_source(std::make_unique<DecodedSource>(std::move(cut)));
  return nullptr;
}

std::unique_ptr<Volume> open_fat_memory(const uint8_t* data, size_t n) {
  return open_source(std::make_unique<MemorySource>(data, n));
}

std::unique_ptr<Volume> open_fat_disk(image::Raw disk) {
  Medium m;
  m.bytes = std::make_unique<DecodedSource>(std::move(disk));
  return probe_fat(m);
}

}  // namespace dos
