// DSK images: a 256-byte disk information block (the signature, the
// creator, tracks and sides at 0x30 and 0x31; the CPCEMU format's one
// track size at 0x32, the extended format's table of each track's size in
// 256-byte units from 0x34), then each track in cylinder, side order: a
// "Track-Info\r\n" block (cylinder, side, size code, sector count, gap,
// filler) with a sector information list of eight bytes a sector (C, H, R,
// N, the FDC's ST1 and ST2, and in the extended format the length stored),
// and the sectors' data from the next 256-byte boundary on. A track of size
// 0 in the extended table is unformatted. Track k of the file is cylinder
// k / sides, side k % sides; each sector takes its place by its number R.
#include "platform/image/sector/dsk.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "platform/image/sector_map.h"

namespace dos::image {
namespace {

constexpr size_t kInfo = 256;
constexpr size_t kTableEntries = kInfo - 0x34;  // the extended format's track sizes

// The CPCEMU format stores a sector of size code N as 128 << N bytes, up
// to 0x1800 for the largest.
size_t stored_size(unsigned code) { return code >= 6 ? 0x1800 : size_t(128) << code; }

// What the FDC's status bytes tell of a sector; null when it read well.
// ST1: 0x20 data error, 0x04 no data (not found), 0x01 missing address
// mark; ST2: 0x20 data error in the data field, 0x01 missing data mark.
// A deleted data mark (ST2 0x40) or the end of the cylinder (ST1 0x80)
// is no error of the data.
const char* status_why(uint8_t st1, uint8_t st2) {
  if ((st1 & 0x20) || (st2 & 0x20)) return "data CRC error";
  if (st1 & 0x04) return "sector not found";
  if ((st1 & 0x01) || (st2 & 0x01)) return "no data field";
  return nullptr;
}

// The sectors of one track's block (size bytes at t) into map; false when
// the map would grow past the bound. A list or data running past the block
// ends the track there.
bool read_track(const uint8_t* t, size_t size, bool extended, unsigned cyl, unsigned head, SectorMap& map) {
  if (size < 0x18 || memcmp(t, "Track-Info", 10) != 0) return true;  // unformatted
  unsigned code = t[0x14], count = t[0x15];
  size_t list_end = 0x18 + 8 * size_t(count);
  if (list_end > size) return true;
  size_t at = (list_end + kInfo - 1) / kInfo * kInfo;
  for (unsigned k = 0; k < count; k++) {
    const uint8_t* s = t + 0x18 + 8 * k;
    size_t len = extended ? le16(s + 6) : stored_size(code);
    if (len > size - std::min(at, size)) return true;
    unsigned n = s[3];
    if (n <= 6) {
      size_t bytes = size_t(128) << n;
      const char* why = status_why(s[4], s[5]);
      // A stored copy shorter than the sector is no whole sector; a longer
      // one holds several copies of a sector read differently each time,
      // of which the first is taken.
      if (!why && len < bytes) why = len == 0 ? "no data field" : "sector cut short";
      if (why) {
        map.add(cyl, head, s[2], nullptr, bytes, why);
      } else if (!map.add(cyl, head, s[2], t + at, bytes)) {
        return false;
      }
    }
    at += len;
  }
  return true;
}

}  // namespace

Result decode_dsk(const uint8_t* data, size_t n, Raw& out) {
  out = Raw{};
  bool extended = n >= 16 && memcmp(data, "EXTENDED CPC DSK", 16) == 0;
  if (!extended && (n < 8 || memcmp(data, "MV - CPC", 8) != 0)) return Result::not_mine;
  if (n < kInfo) return Result::damaged;
  unsigned tracks = data[0x30], sides = data[0x31];
  if (tracks == 0 || sides < 1 || sides > 2) return Result::damaged;
  size_t count = size_t(tracks) * sides;
  if (extended && count > kTableEntries) count = kTableEntries;
  SectorMap map;
  size_t at = kInfo;
  for (size_t k = 0; k < count; k++) {
    size_t size = extended ? size_t(data[0x34 + k]) << 8 : le16(data + 0x32);
    if (size == 0) continue;
    if (size > n - at) break;  // the file ends before the track does
    if (!read_track(data + at, size, extended, unsigned(k / sides), unsigned(k % sides), map))
      return Result::too_large;
    at += size;
  }
  return map.build(out);
}

}  // namespace dos::image
