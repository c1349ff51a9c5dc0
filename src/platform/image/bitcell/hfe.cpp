// HFE images: a 512-byte header, a table of tracks, and each track's bit
// cells for both sides in alternating 256-byte blocks, least significant
// bit first, given to the disk's codec.
#include "platform/image/bitcell/hfe.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/bytes.h"
#include "platform/image/codec/track_codec.h"

namespace dos::image {
namespace {

uint8_t reversed(uint8_t b) {
  b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// One side's len bytes of the track whose blocks start at `at`; false
// when the track starts or runs past the end of the file.
bool side_bytes(const Reader& file, size_t at, size_t len, unsigned side, std::vector<uint8_t>& out) {
  out.clear();
  Reader r = file.at(at);
  for (size_t i = 0; i < len; i += 256) {
    r.skip(side * 256);  // the other side's half of the block
    size_t k = std::min<size_t>(256, len - i);
    const uint8_t* half = r.take(k);
    if (!half) return false;
    out.insert(out.end(), half, half + k);
    if (i + 256 < len) r.skip((1 - side) * 256);
  }
  return r.ok();
}

}  // namespace

Result decode_hfe(const uint8_t* data, size_t n, Raw& out) {
  out = Raw{};
  const Reader file(data, n);
  // The header's block: the signature, the format revision, tracks, sides,
  // encoding, bit rate, RPM, interface, a reserved byte, and the track
  // table's block.
  Reader h = file.at(0).sub(512);
  const uint8_t* signature = h.take(8);
  if (!signature) return Result::not_mine;
  bool v3 = memcmp(signature, "HXCHFEV3", 8) == 0;
  if (!v3 && memcmp(signature, "HXCPICFE", 8) != 0) return Result::not_mine;
  unsigned revision = h.u8(), tracks = h.u8(), sides = h.u8();
  h.skip(7);
  size_t lut = size_t(h.le16()) * 512;
  if (!v3 && revision != 0) return Result::unread;  // version 2: opcodes of its own
  Reader table = file.at(lut).sub(4 * size_t(tracks));  // block and length of each track
  if (sides < 1 || sides > 2 || !table.ok()) return Result::damaged;
  TrackDisk disk;
  std::vector<uint8_t> bytes, cells;
  for (unsigned t = 0; t < tracks; t++) {
    size_t at = size_t(table.le16()) * 512, len = size_t(table.le16()) / 2;
    for (unsigned s = 0; s < sides; s++) {
      if (!side_bytes(file, at, len, s, bytes)) return Result::damaged;
      cells.resize(bytes.size() * 8);
      size_t got = 0;
      auto push = [&](uint8_t b, unsigned from) {
        for (unsigned k = from; k < 8; k++) cells[got++] = b >> k & 1;
      };
      for (size_t i = 0; i < bytes.size(); i++) {
        uint8_t b = bytes[i];
        // Version 3's opcodes are bytes whose first four cells are 1111,
        // which MFM never records.
        if (!v3 || (b & 0x0F) != 0x0F) {
          push(b, 0);
          continue;
        }
        switch (reversed(b)) {
          case 0xF2:  // new bit rate: one byte follows
            i++;
            break;
          case 0xF3:  // the next byte after skipping its first `count` cells
            if (i + 2 < bytes.size() && reversed(bytes[i + 1]) < 8) push(bytes[i + 2], reversed(bytes[i + 1]));
            i += 2;
            break;
          case 0xF4:  // a byte of weak, random cells: no flux read back
            push(0, 0);
            break;
          default:  // no-op, index mark
            break;
        }
      }
      cells.resize(got);
      if (!disk.cells(cells, t, s)) return Result::too_large;
    }
  }
  return disk.build(out);
}

}  // namespace dos::image
