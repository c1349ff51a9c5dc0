// 2IMG images: a 64-byte little-endian header ("2IMG", the creator's four
// letters, the header's size, a version, the image's format: 0 for DOS 3.3
// order, 1 for ProDOS order, 2 for nibbles; flags with the volume number,
// the ProDOS blocks, the data's offset and length, then a comment and the
// creator's own data, each by offset and length), and the disk's bytes.
#include "platform/image/sector/twomg.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/bytes.h"

namespace dos::image {

namespace {

constexpr size_t kHeader = 64;
enum Format : uint32_t { kDosOrder = 0, kProdosOrder = 1 };

}  // namespace

Result decode_twomg(const uint8_t* data, size_t n, Raw& out) {
  out = Raw{};
  if (n < 4 || std::memcmp(data, "2IMG", 4) != 0) return Result::not_mine;
  if (n < kHeader) return Result::damaged;
  uint32_t header = le16(data + 8), format = le32(data + 12), blocks = le32(data + 20);
  uint32_t offset = le32(data + 24), length = le32(data + 28);
  if (format != kDosOrder && format != kProdosOrder) return Result::unread;
  if (offset == 0) offset = header;
  // Some writers leave the length 0 and give the blocks alone.
  if (length == 0 && format == kProdosOrder) length = uint32_t(std::min<uint64_t>(uint64_t(blocks) * 512, UINT32_MAX));
  if (offset < 16 || offset > n || length > n - offset) return Result::damaged;
  size_t unit = format == kDosOrder ? 16 * 256 : 512;
  if (length == 0 || length % unit != 0) return Result::damaged;
  if (length > kMaxDecoded) return Result::too_large;
  out.bytes.assign(data + offset, data + offset + length);
  out.heads = 1;
  out.first = 0;
  if (format == kDosOrder) {
    out.cylinders = length / unit, out.sectors = 16, out.sector = 256;
  } else {
    uint32_t n_blocks = length / 512;
    bool tracks = n_blocks % 8 == 0;
    out.cylinders = tracks ? n_blocks / 8 : n_blocks, out.sectors = tracks ? 8 : 1, out.sector = 512;
  }
  return Result::decoded;
}

}  // namespace dos::image
