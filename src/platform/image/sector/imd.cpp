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
  const uint8_t* h = r.take(5);  // mode, cylinder, head and flags, sectors, size code
  if (!h) return false;
  unsigned cyl = h[1], head = h[2] & 0x3F, count = h[3], code = h[4];
  if (h[0] > 5 || head > 1 || (code > 6 && code != 0xFF)) return false;
  const uint8_t* ids = r.take(count);
  if (h[2] & 0x80) r.take(count);  // the cylinder each sector names
  if (h[2] & 0x40) r.take(count);  // the head each sector names
  const uint8_t* sizes = code == 0xFF ? r.take(2 * size_t(count)) : nullptr;
  if (!r.ok()) return false;
  for (unsigned k = 0; k < count; k++) {
    size_t size = sizes ? le16(sizes + 2 * k) : size_t(128) << code;
    if (size < 128 || size > 8192 || (size & (size - 1))) return false;
    // 0: no data; odd: the bytes, even: one byte for the whole sector;
    // 1 to 4 read well, 5 to 8 with an error.
    uint8_t type = r.u8();
    if (!r.ok() || type > 8) return false;
    bool readable = type >= 1 && type <= 4;
    if (type == 0) {
      map.add(cyl, head, ids[k], nullptr, size);
    } else if (type % 2 == 0) {
      uint8_t fill = r.u8();
      if (!r.ok()) return false;
      map.add_filled(cyl, head, ids[k], fill, size, readable);
    } else {
      const uint8_t* data = r.take(size);
      if (!data) return false;
      map.add_in_place(cyl, head, ids[k], data, size, readable);
    }
  }
  return true;
}

}  // namespace

Result decode_imd(const uint8_t* data, size_t n, Raw& out) {
  out = Raw{};
  if (n < 4 || memcmp(data, "IMD ", 4) != 0) return Result::not_mine;
  const uint8_t* comment_end = static_cast<const uint8_t*>(memchr(data, 0x1A, n));
  if (!comment_end) return Result::damaged;
  Reader r(comment_end + 1, data + n);
  SectorMap map;
  for (unsigned t = 0; t < kMaxTrackRecords && r.left() > 0 && read_track(r, map); t++) {
  }
  return map.build(out);
}

}  // namespace dos::image
