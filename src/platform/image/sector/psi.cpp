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

struct Pending {
  bool open = false;
  unsigned cyl = 0, head = 0, number = 0;
  std::vector<uint8_t> bytes;
  bool filled = false;            // its bytes came, from a data chunk or the fill byte
  const char* flagged = nullptr;  // what its flags say is wrong with it
};

}  // namespace

Result decode_psi(const uint8_t* data, size_t n, Raw& out) {
  out = Raw{};
  PceChunks chunks(data, n);
  if (Result r = pce_open(data, n, "PSI ", 4, chunks); r != Result::decoded) return r;
  PceChunk c;
  SectorMap map;
  Pending s;
  auto flush = [&]() {
    if (!s.open) return true;
    s.open = false;
    const char* why = s.flagged ? s.flagged : s.filled ? nullptr : "no data field";
    return map.add(s.cyl, s.head, s.number, why ? nullptr : s.bytes.data(), s.bytes.size(), why);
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
      s.bytes.assign(size, uint8_t(flags & 1 ? fill : 0));
      s.filled = flags & 1;
      s.flagged = flags & 4 ? "data CRC error" : nullptr;
    } else if (!s.open) {
      continue;
    } else if (strcmp(c.id, "DATA") == 0) {
      if (!c.sound) {
        s.flagged = "data CRC error";
        continue;
      }
      size_t k = std::min(c.data.left(), s.bytes.size());
      memcpy(s.bytes.data(), c.data.take(k), k);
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
