// The file systems a drive reads, in the order they are tried: a host
// directory first (it holds no bytes to probe), then the file systems of
// disks. A new file system is its own file and one row here.
#include "platform/drive/drive.h"
#include "platform/drive/fat.h"
#include "platform/drive/fs/cpm.h"
#include "platform/drive/volume.h"

namespace dos {

const FileSystem kFileSystems[] = {
    {"host", probe_host_directory},
    {"FAT", probe_fat},
    {"CP/M", probe_cpm},  // the loosest test of all: last
};
const size_t kFileSystemCount = sizeof kFileSystems / sizeof *kFileSystems;

std::unique_ptr<Volume> open_volume(Medium& m) {
  for (const FileSystem& fs : kFileSystems)
    if (auto v = fs.probe(m)) return v;
  return nullptr;
}

bool holds_volume(const image::Raw& disk) {
  Medium m;
  m.bytes = std::make_unique<DecodedSource>(&disk);
  return open_volume(m) != nullptr;
}

}  // namespace dos
