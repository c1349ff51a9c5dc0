// PSI images: after the "PSI " header, a "SECT" chunk opens each sector
// (cylinder, head, number, size, flags, fill byte) and the chunks after it
// belong to it: "DATA" its bytes (unless it is filled with one byte),
// "IBMM" its MFM ID and what the drive saw wrong. A sector flagged as an
// alternate copy of the one before is passed over.
#include "platform/image/sector/psi.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/image/pce_chunks.h"
#include "platform/image/sector_map.h"

namespace dos::image {
namespace {

// The sector a SECT chunk opened, until the next: its bytes are made only
// when it is kept, from its fill byte and its data chunks, which stay where
// they lie in the file. Each data chunk is laid over the bytes from the
// first, so only the ones longer than every later one show.
struct Pending {
  bool open = false;
  unsigned cyl = 0, head = 0, number = 0;
  size_t size = 0;
  uint8_t fill = 0;
  std::vector<Reader> data;       // each longer than the ones after it
  bool filled = false;            // its bytes came, from a data chunk or the fill byte
  const char* flagged = nullptr;  // what its flags say is wrong with it

  void lay(Reader d) {
    while (!data.empty() && data.back().left() <= d.left()) data.pop_back();
    data.push_back(d);
  }
  void make(std::vector<uint8_t>& bytes) const {
    bytes.assign(size, fill);
    for (Reader d : data) memcpy(bytes.data(), d.p, d.left());
  }
};

// A sector's place among the numbers a disk may have, to know which are
// read already.
size_t key(unsigned cyl, unsigned head, unsigned number) { return (size_t(cyl) * 2 + head) * 256 + number; }

}  // namespace

Result decode_psi(const uint8_t* data, size_t n, Raw& out) {
  out = Raw{};
  PceChunks chunks(data, n);
  if (Result r = pce_open(data, n, "PSI ", 4, chunks); r != Result::decoded) return r;
  PceChunk c;
  SectorMap map;
  Pending s;
  std::vector<uint8_t> bytes;
  std::vector<bool> kept(256 * 2 * 256);  // a readable copy is in the map: later ones add nothing
  auto flush = [&]() {
    if (!s.open) return true;
    s.open = false;
    const char* why = s.flagged ? s.flagged : s.filled ? nullptr : "no data field";
    if (why) return map.add(s.cyl, s.head, s.number, nullptr, s.size, why);
    if (kept[key(s.cyl, s.head, s.number)]) return true;
    s.make(bytes);
    if (!map.add(s.cyl, s.head, s.number, bytes.data(), s.size, why)) return false;
    kept[key(s.cyl, s.head, s.number)] = true;
    return true;
  };
  while (chunks.next(c)) {
    bool sect = strcmp(c.id, "SECT") == 0;
    if (sect && !flush()) return Result::too_large;
    if (sect) {
      if (!c.sound || c.data.left() < 8) continue;  // the chunks after it go with no sector
      unsigned cyl = c.data.be16(), head = c.data.u8(), number = c.data.u8(), size = c.data.be16();
      unsigned flags = c.data.u8(), fill = c.data.u8();
      if (cyl > 255 || head > 1 || size == 0 || size > 8192) return Result::damaged;
      if (flags & 2) continue;  // an alternate copy
      s.open = true;
      s.cyl = cyl, s.head = head, s.number = number;
      s.size = size, s.fill = uint8_t(flags & 1 ? fill : 0);
      s.data.clear();
      s.filled = flags & 1;
      s.flagged = flags & 4 ? "data CRC error" : nullptr;
    } else if (!s.open) {
      continue;
    } else if (strcmp(c.id, "DATA") == 0) {
      if (!c.sound) {
        s.flagged = "data CRC error";
        continue;
      }
      s.lay(c.data.sub(std::min(c.data.left(), s.size)));
      s.filled = true;
    } else if (strcmp(c.id, "IBMM") == 0 && c.sound && c.data.left() >= 5) {
      // The ID as read (cylinder, head, number, size code), then what the
      // drive saw wrong.
      unsigned f = c.data.at(4).u8();
      if (f & 1) s.open = false;  // its ID is unreadable: the sector is not found
      else if (f & 8) s.flagged = "no data field";
      else if (f & 2) s.flagged = "data CRC error";
    }
  }
  if (!flush()) return Result::too_large;
  return map.build(out);
}

}  // namespace dos::image
