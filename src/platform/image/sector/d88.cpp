// D88 images: a header (name, write protection, media type, the disk's
// size and 164 track offsets), then each track as its sectors, each with a
// 16-byte header: cylinder, head, number and size code of its ID, the
// count of sectors on the track, density, deleted mark, status, and the
// length of the data that follows. Track k is cylinder k / 2, head k % 2.
#include "platform/image/sector/d88.h"

#include "base/bytes.h"
#include "platform/image/sector_map.h"

namespace dos::image {
namespace {

constexpr size_t kTable = 0x20, kTracks = 164;
constexpr size_t kHeader = kTable + 4 * kTracks;  // 0x2B0
constexpr size_t kShortHeader = kTable + 4 * 160;  // some writers keep 160 tracks

const char* status_why(uint8_t s) {
  switch (s) {
    case 0xA0: return "ID CRC error";
    case 0xB0: return "data CRC error";
    case 0xE0: return "sector not found";
    case 0xF0: return "no data field";
    default: return "unreadable";
  }
}

}  // namespace

bool looks_d88(const uint8_t* head, size_t n, uint64_t file_size) {
  if (n < kTable + 4 || file_size < kShortHeader) return false;
  uint8_t media = head[0x1B];
  if (head[0x1A] != 0x00 && head[0x1A] != 0x10) return false;
  if (media != 0x00 && media != 0x10 && media != 0x20 && media != 0x30 && media != 0x40) return false;
  if (le32(head + 0x1C) != file_size) return false;
  uint32_t first = le32(head + kTable);
  return first == kHeader || first == kShortHeader;
}

Result decode_d88(const uint8_t* data, size_t n, Raw& out) {
  out = Raw{};
  if (!looks_d88(data, n, n)) return Result::not_mine;
  size_t tracks = le32(data + kTable) == kHeader ? kTracks : 160;
  if (n < kTable + 4 * tracks) return Result::damaged;  // the table itself cut short
  SectorMap map;
  for (size_t k = 0; k < tracks; k++) {
    size_t at = le32(data + kTable + 4 * k);
    if (at == 0) continue;
    if (at < kTable + 4 * tracks || at > n) return Result::damaged;
    unsigned count = 1;
    for (unsigned i = 0; i < count; i++) {
      if (n - at < 16) return Result::damaged;
      const uint8_t* h = data + at;
      if (i == 0) count = le16(h + 4);
      if (count > 255) return Result::damaged;
      size_t size = le16(h + 14);
      at += 16;
      if (size > n - at) return Result::damaged;
      bool good = h[8] == 0x00 || h[8] == 0x10;  // normal, or deleted data
      if (size >= 128 && size <= 8192 && (size & (size - 1)) == 0) {
        if (!map.add(unsigned(k / 2), unsigned(k % 2), h[2], good ? data + at : nullptr, size,
                     status_why(h[8])))
          return Result::too_large;
      }
      at += size;
    }
  }
  return map.build(out);
}

}  // namespace dos::image
