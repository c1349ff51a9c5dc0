// ATR images: a header of 16 bytes (0x96 0x02; the size of the sectors that
// follow in 16-byte paragraphs, bytes 2-3 and the high byte 6; the sector
// size, bytes 4-5), then the sectors from sector 1 on. A double-density
// disk's first three sectors are 128 bytes on the drive: most images store
// them so, some padded to 256, and the size of the sectors tells which (a
// whole number of 256-byte sectors, or 128 bytes over).
#include "platform/image/sector/atr.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"

namespace dos::image {
namespace {

constexpr size_t kHeader = 16;
constexpr size_t kBoot = 3;  // sectors of 128 bytes at the start of a double-density disk

}  // namespace

Result decode_atr(const uint8_t* data, size_t n, Raw& out) {
  out = Raw{};
  if (n < 2 || data[0] != 0x96 || data[1] != 0x02) return Result::not_mine;
  // The signature is short: a header that does not hold together is no ATR.
  if (n < kHeader) return Result::not_mine;
  size_t sector = le16(data + 4);
  if (sector != 128 && sector != 256 && sector != 512) return Result::not_mine;
  // The header's size, or as much of it as the file holds: an image cut
  // short ends with its last whole sector.
  uint64_t stated = (uint64_t(le16(data + 2)) | uint64_t(data[6]) << 16) * 16;
  size_t size = size_t(std::min<uint64_t>(stated, n - kHeader));
  const uint8_t* p = data + kHeader;
  bool packed = sector == 256 && size >= kBoot * 128 && size % 256 == 128;
  size_t count = packed ? kBoot + (size - kBoot * 128) / 256 : size / sector;
  if (count == 0) return Result::damaged;
  if (uint64_t(count) * sector > kMaxDecoded) return Result::too_large;
  out.bytes.assign(count * sector, 0);
  if (packed) {
    for (size_t s = 0; s < kBoot; s++) memcpy(&out.bytes[s * sector], p + s * 128, 128);
    memcpy(&out.bytes[kBoot * sector], p + kBoot * 128, (count - kBoot) * sector);
  } else {
    memcpy(out.bytes.data(), p, count * sector);
  }
  // An Atari drive has one side of 40 tracks, 18 sectors each (26 in
  // enhanced density, 1,040 sectors of 128 bytes); a disk of any other
  // size, a hard disk's, is one track of all its sectors.
  unsigned spt = sector == 128 && count == 1040 ? 26 : 18;
  out.heads = 1, out.first = 1, out.sector = unsigned(sector);
  if (count % spt == 0) out.cylinders = unsigned(count / spt), out.sectors = spt;
  else out.cylinders = 1, out.sectors = unsigned(count);
  return Result::decoded;
}

}  // namespace dos::image
