// DiskCopy 4.2 images. The header, all big-endian:
//   0x00  the disk's name, a Pascal string in 64 bytes
//   0x40  data size    0x44  tag size
//   0x48  data checksum  0x4C  tag checksum
//   0x50  disk format: 0 400K GCR, 1 800K GCR, 2 720K MFM, 3 1440K MFM
//   0x51  format byte  0x52  private word, 0x0100
// The data follows at 0x54, then the tags.
#include "platform/image/sector/diskcopy.h"

#include "base/bytes.h"

namespace dos::image {
namespace {

constexpr size_t kHeader = 0x54;
constexpr size_t kTagBytes = 12;  // a block's tag

// The shape of the disk its disk format and data size stand for, as a flat
// disk of 512-byte blocks: the MFM disks as a PC drive reads them, sectors
// numbered from 1; the GCR disks with their true cylinders and heads, but
// ten sectors a track, numbered from 0 (their tracks hold 12 down to 8 in
// zones, which no one figure describes; ten a track over 80 tracks makes up
// the 800 blocks of a side, in the order the blocks are numbered).
void give_shape(uint8_t format, uint32_t size, Raw& out) {
  struct Shape {
    uint8_t format;
    uint32_t size;
    unsigned heads, sectors, first;
  };
  static constexpr Shape kShapes[] = {
      {0, 409600, 1, 10, 0},
      {1, 819200, 2, 10, 0},
      {2, 737280, 2, 9, 1},
      {3, 1474560, 2, 18, 1},
  };
  for (const Shape& s : kShapes)
    if (s.format == format && s.size == size) {
      out.cylinders = 80, out.heads = s.heads, out.sectors = s.sectors, out.first = s.first;
      out.sector = 512;
    }
}

}  // namespace

bool looks_diskcopy(const uint8_t* head, size_t n, uint64_t file_size) {
  if (n < kHeader || file_size < kHeader) return false;
  uint32_t data = be32(head + 0x40), tags = be32(head + 0x44);
  if (head[0] > 63 || be16(head + 0x52) != 0x0100) return false;
  if (data == 0 || data % 512 != 0) return false;
  if (tags != 0 && tags != data / 512 * kTagBytes) return false;
  return kHeader + uint64_t(data) + tags == file_size;
}

Result decode_diskcopy(const uint8_t* data, size_t n, Raw& out) {
  out = Raw{};
  if (!looks_diskcopy(data, n, n)) return Result::not_mine;
  uint32_t size = be32(data + 0x40);
  if (size > kMaxDecoded) return Result::too_large;
  out.bytes.assign(data + kHeader, data + kHeader + size);
  give_shape(data[0x50], size, out);
  return Result::decoded;
}

}  // namespace dos::image
