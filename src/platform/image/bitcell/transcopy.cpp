// TransCopy images: two comment lines, the disk's type, its first and last
// cylinder, sides and cylinder step at 0x100, then tables of two bytes a
// track side (cylinder * 2 + side): where its cells start (big-endian, in
// 256-byte units) at 0x305, their length in bytes (little-endian) at 0x505,
// its flags and type at 0x705. The cells are stored most significant bit
// first.
#include "platform/image/bitcell/transcopy.h"

#include <vector>

#include "base/bytes.h"
#include "platform/image/codec/bit_cells.h"
#include "platform/image/codec/mfm.h"
#include "platform/image/sector_map.h"

namespace dos::image {
namespace {

constexpr size_t kStarts = 0x305, kLengths = 0x505, kTypes = 0x705, kHeader = 0x905;

bool mfm_type(uint8_t t) { return t == 0x02 || t == 0x03 || t == 0x07; }

}  // namespace

Result decode_transcopy(const uint8_t* data, size_t n, Raw& out) {
  out = Raw{};
  if (n < kHeader || data[0] != 0x5A || data[1] != 0xA5) return Result::not_mine;
  unsigned first = data[0x101], last = data[0x102], sides = data[0x103], step = data[0x104];
  if (first > last || sides < 1 || sides > 2 || step < 1 || step > 2 || last * 2 + 1 >= 256)
    return Result::not_mine;
  SectorMap map;
  std::vector<uint8_t> cells;
  bool any_mfm = false;
  for (unsigned c = first; c <= last; c += step)
    for (unsigned s = 0; s < sides; s++) {
      size_t k = size_t(c) * 2 + s;
      size_t at = size_t(be16(data + kStarts + 2 * k)) << 8, size = le16(data + kLengths + 2 * k);
      if (at == 0 || !mfm_type(data[kTypes + 2 * k + 1])) continue;
      any_mfm = true;
      if (at > n || size > n - at) return Result::damaged;
      unpack_cells(data + at, size, size * 8, false, cells);
      if (!read_mfm_track(cells, c / step, s, map)) return Result::too_large;
    }
  if (!any_mfm) return Result::unread;
  return map.build(out);
}

}  // namespace dos::image
