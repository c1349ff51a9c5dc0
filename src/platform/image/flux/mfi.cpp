// MFI files: a 32-byte header (signature, cylinders with the track
// resolution in their top two bits, heads, form factor, variant), then for
// each track and head its offset, compressed and uncompressed sizes and
// write splice, each track zlib-compressed. A track is 32-bit little-endian
// values, a type in the top four bits and a time in the rest, in units of
// 1/200,000,000 of a turn: in MAME's images the time since the previous
// value and type 0 a flux transition; in MESS's the length of a cell of
// magnetisation, type 0 or 1 its orientation, so a change between them is a
// transition.
#include "platform/image/flux/mfi.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/bytes.h"
#include "platform/image/codec/pll.h"
#include "platform/image/container/zlib_loader.h"

namespace dos::image {
namespace {

constexpr unsigned kMaxCylinders = 84, kMaxHeads = 2;
constexpr uint32_t kTurn = 200000000;
constexpr size_t kMaxTrack = size_t(4) << 20;  // uncompressed bytes

}  // namespace

Result decode_mfi(const uint8_t* data, size_t n, Raw& out) {
  out = Raw{};
  const Reader file(data, n);
  // The header: the signature with its NUL, the cylinders (the track
  // resolution in their top two bits), heads, form factor and variant.
  Reader h = file.at(0);
  const uint8_t* signature = h.take(16);
  if (!signature) return Result::not_mine;
  bool old = memcmp(signature, "MESSFLOPPYIMAGE", 16) == 0;
  if (!old && memcmp(signature, "MAMEFLOPPYIMAGE", 16) != 0) return Result::not_mine;
  uint32_t cylinders = h.le32(), heads = h.le32();
  h.skip(8);
  if (!h.ok()) return Result::damaged;
  uint32_t cyls = cylinders & 0x3FFFFFFF, resolution = cylinders >> 30;
  if (cyls > kMaxCylinders || heads > kMaxHeads || resolution > 2) return Result::damaged;
  size_t entries = size_t(cyls << resolution) * heads;
  Reader table = h.sub(16 * entries);
  if (!table.ok()) return Result::damaged;
  FluxDisk disk;
  std::vector<uint8_t> packed;
  std::vector<uint32_t> flux;
  for (size_t i = 0; i < entries; i++) {
    // Where the track lies, its size compressed and not, its write splice.
    uint32_t at = table.le32(), size = table.le32(), full = table.le32();
    table.skip(4);
    unsigned step = unsigned(i / heads), head = unsigned(i % heads);
    if (step & ((1u << resolution) - 1)) continue;  // a half or quarter track
    if (full == 0) continue;  // not recorded
    const uint8_t* z = file.at(at).take(size);
    if (!z) return Result::damaged;
    if (full > kMaxTrack || full % 4) continue;
    packed.resize(full);
    uLongf got = uLongf(full);
    int inflated = uncompress(packed.data(), &got, z, uLong(size));
    if (inflated == Z_MEM_ERROR && zlib_load_error()) return out = Raw{}, Result::needs_zlib;
    if (inflated != Z_OK || got != full) continue;
    flux.clear();
    uint64_t time = 0, last = 0;
    int level = -1;  // of the older images' cells: 0, 1, or none
    for (Reader track(packed.data(), packed.size()); track.left() > 0;) {
      uint32_t v = track.le32(), type = v >> 28, t = v & 0x0FFFFFFF;
      bool transition;
      if (!old) {
        time += t;
        transition = type == 0;
      } else {
        transition = type <= 1 && level >= 0 && level != int(type);
        level = type <= 1 ? int(type) : -1;
      }
      if (transition && time > last) {
        flux.push_back(uint32_t(std::min<uint64_t>(time - last, 0xFFFFFFFFu)));
        last = time;
      }
      if (old) time += t;
    }
    disk.begin(step >> resolution, head);
    if (!disk.revolution(flux.data(), flux.size(), kTurn)) return Result::too_large;
  }
  return disk.build(out);
}

}  // namespace dos::image
