// ImageDisk images rebuilt as raw disks. Every length comes from the file
// and is checked against what is left of it; a track that cannot be read
// ends the image there, and whatever it has not recorded reads as a hole.
// The sectors are laid out by the sector map, straight from the file.
#include "platform/image/sector/imd.h"

#include <cstring>

#include "base/bytes.h"
#include "platform/image/sector_map.h"

namespace dos::image {
namespace {

// Reads the track at r into map; false when it is cut short or malformed,
// which ends the image (the sectors it read in full are kept).
bool read_track(Reader& r, SectorMap& map) {
  uint8_t mode = r.u8(), cyl = r.u8(), head_flags = r.u8(), count = r.u8(), code = r.u8();
  if (!r.ok()) return false;
  unsigned head = head_flags & 0x3F;
  if (mode > 5 || head > 1 || (code > 6 && code != 0xFF)) return false;
  Reader ids = r.sub(count);
  if (head_flags & 0x80) r.skip(count);  // the cylinder each sector names
  if (head_flags & 0x40) r.skip(count);  // the head each sector names
  Reader sizes = r.sub(code == 0xFF ? 2 * size_t(count) : 0);
  if (!r.ok()) return false;
  for (unsigned k = 0; k < count; k++) {
    uint8_t id = ids.u8();
    size_t size = code == 0xFF ? sizes.le16() : size_t(128) << code;
    if (size < 128 || size > 8192 || (size & (size - 1))) return false;
    // 0: no data (ImageDisk could not read it, and says no more); odd: the
    // bytes, even: one byte for the whole sector; 1 to 4 read well, 5 to 8
    // with a data error (its CRC failed).
    uint8_t type = r.u8();
    if (!r.ok() || type > 8) return false;
    bool readable = type >= 1 && type <= 4;
    if (type == 0) {
      map.add(cyl, head, id, nullptr, size);
    } else if (type % 2 == 0) {
      uint8_t fill = r.u8();
      if (!r.ok()) return false;
      map.add_filled(cyl, head, id, fill, size, readable, "data CRC error");
    } else {
      const uint8_t* data = r.take(size);
      if (!data) return false;
      map.add_in_place(cyl, head, id, data, size, readable, "data CRC error");
    }
  }
  return true;
}

}  // namespace

Result decode_imd(const uint8_t* data, size_t n, Raw& out) {
  out = Raw{};
  Reader r(data, n);
  if (!r.signature("IMD ", 4)) return Result::not_mine;
  // The comment, closed by 0x1A.
  const void* comment_end = memchr(r.p, 0x1A, r.left());
  if (!comment_end) return Result::damaged;
  r.skip(size_t(static_cast<const uint8_t*>(comment_end) - r.p) + 1);
  SectorMap map;
  for (unsigned t = 0; t < kMaxTrackRecords && r.left() > 0 && read_track(r, map); t++) {
  }
  return map.build(out);
}

}  // namespace dos::image
