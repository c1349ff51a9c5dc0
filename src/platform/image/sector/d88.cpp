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

// The header: the disk's name, write protection at 0x1A, its media type,
// the disk's size, and the table of track offsets.
constexpr size_t kWriteProtect = 0x1A, kMedia = 0x1B, kDiskSize = 0x1C;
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
  const Reader h(head, n);
  if (n < kTable + 4 || file_size < kShortHeader) return false;
  uint8_t protect = h.at(kWriteProtect).u8(), media = h.at(kMedia).u8();
  if (protect != 0x00 && protect != 0x10) return false;
  if (media != 0x00 && media != 0x10 && media != 0x20 && media != 0x30 && media != 0x40) return false;
  if (h.at(kDiskSize).le32() != file_size) return false;
  uint32_t first = h.at(kTable).le32();
  return first == kHeader || first == kShortHeader;
}

Result decode_d88(const uint8_t* data, size_t n, Raw& out) {
  out = Raw{};
  if (!looks_d88(data, n, n)) return Result::not_mine;
  const Reader file(data, n);
  size_t tracks = file.at(kTable).le32() == kHeader ? kTracks : 160;
  Reader table = file.at(kTable).sub(4 * tracks);
  if (!table.ok()) return Result::damaged;  // the table itself cut short
  SectorMap map;
  for (size_t k = 0; k < tracks; k++) {
    uint32_t at = table.le32();
    if (at == 0) continue;
    if (at < kTable + 4 * tracks) return Result::damaged;
    Reader r = file.at(at);
    // Each sector: its ID (cylinder, head, number, size code), the count of
    // sectors on the track, density, deleted mark, status, five reserved
    // bytes, the length of its data, and the data.
    unsigned count = 1;
    for (unsigned i = 0; i < count; i++) {
      r.skip(2);
      uint8_t number = r.u8();
      r.skip(1);
      uint16_t sectors = r.le16();
      r.skip(2);
      uint8_t status = r.u8();
      r.skip(5);
      uint16_t size = r.le16();
      if (!r.ok()) return Result::damaged;
      if (i == 0) count = sectors;
      if (count > 255) return Result::damaged;
      const uint8_t* bytes = r.take(size);
      if (!bytes) return Result::damaged;
      bool good = status == 0x00 || status == 0x10;  // normal, or deleted data
      if (size >= 128 && size <= 8192 && (size & (size - 1)) == 0) {
        if (!map.add(unsigned(k / 2), unsigned(k % 2), number, good ? bytes : nullptr, size, status_why(status)))
          return Result::too_large;
      }
    }
  }
  return map.build(out);
}

}  // namespace dos::image
