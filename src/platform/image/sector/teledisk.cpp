// TeleDisk images: a 12-byte header, then (LZSS and adaptive Huffman
// compressed, for "td") an optional comment, and track records each holding
// sector records whose data is raw, a repeated 2-byte pattern or RLE blocks.
#include "platform/image/sector/teledisk.h"

#include <cstring>
#include <memory>
#include <vector>

#include "base/bytes.h"
#include "platform/image/codec/lzh.h"
#include "platform/image/sector_map.h"

namespace dos::image {

uint16_t teledisk_crc(const uint8_t* p, size_t n) {
  uint16_t crc = 0;
  for (size_t i = 0; i < n; i++) {
    crc ^= uint16_t(p[i] << 8);
    for (int b = 0; b < 8; b++) crc = uint16_t(crc & 0x8000 ? crc << 1 ^ 0xA097 : crc << 1);
  }
  return crc;
}

namespace {

// The most an expanded stream may give: the largest disk, and the headers
// of its records with room to spare. A stream that goes on past it ends
// there, however far its few bytes would expand.
constexpr uint64_t kMaxExpanded = kMaxDecoded + (uint64_t(8) << 20);

// The bytes after the header, as stored or expanded.
class Stream {
 public:
  Stream(Reader r, bool packed) : r_(r) {
    if (packed) lzh_ = std::make_unique<Lzh>(r.p, r.left());
  }
  bool packed() const { return lzh_ != nullptr; }
  // The next k bytes, or null when the stream ends first. Stored, they are
  // the image's own; expanded, they last until the next take.
  const uint8_t* take(size_t k) {
    if (!lzh_) return r_.take(k);
    if (k > kMaxExpanded - given_) return nullptr;
    given_ += k;
    buf_.resize(k);
    for (size_t i = 0; i < k; i++)
      if (!lzh_->next(buf_[i])) return nullptr;
    return buf_.data();
  }

 private:
  Reader r_;
  std::unique_ptr<Lzh> lzh_;
  std::vector<uint8_t> buf_;
  uint64_t given_ = 0;
};

// Expands a sector's data block of n bytes (its encoding byte first) into
// size bytes; false unless it fills them exactly.
bool expand(const uint8_t* blk, size_t n, uint8_t* out, size_t size) {
  if (n == 0) return false;
  size_t p = 1, got = 0;
  switch (blk[0]) {
    case 0:  // raw
      if (n - p < size) return false;
      memcpy(out, &blk[p], size);
      return true;
    case 1:  // (count, 2-byte pattern) pairs
      while (got < size) {
        if (n - p < 4) return false;
        size_t count = le16(&blk[p]);
        if (count * 2 > size - got) return false;
        for (size_t i = 0; i < count; i++) out[got++] = blk[p + 2], out[got++] = blk[p + 3];
        p += 4;
      }
      return true;
    case 2:  // literal runs (0, length, bytes) and repeats (length / 2, count, bytes)
      while (got < size) {
        if (n - p < 2) return false;
        size_t code = blk[p], len = code ? code * 2 : blk[p + 1], reps = code ? blk[p + 1] : 1;
        p += 2;
        if (n - p < len || len * reps > size - got) return false;
        for (size_t r = 0; r < reps; r++, got += len) memcpy(out + got, &blk[p], len);
        p += len;
      }
      return true;
    default:
      return false;
  }
}

// Reads the sector records of one track into map; false when the stream
// ends inside them, or the map would pass kMaxDecoded (then *too_large).
bool read_sectors(Stream& s, unsigned sectors, unsigned cyl, unsigned head, SectorMap& map,
                  std::vector<uint8_t>& sector, bool* too_large) {
  for (unsigned i = 0; i < sectors; i++) {
    const uint8_t* p = s.take(6);  // cylinder, head, number, size code, flags, CRC
    if (!p) return false;
    uint8_t number = p[2], code = p[3], flags = p[4];
    bool has_data = !(flags & 0x30);
    const uint8_t* blk = nullptr;
    size_t n = 0;
    if (has_data) {
      if (!(p = s.take(2))) return false;
      n = le16(p);
      if (!(blk = s.take(n))) return false;
    }
    // Records of data found outside any sector, and sizes past 8 KiB, are
    // no sectors of the disk.
    if (flags & 0x40 || code > 6) continue;
    size_t size = size_t(128) << code;
    bool bad = !has_data || (flags & 0x02);
    if (!bad && !s.packed() && n > size && blk[0] == 0) {  // raw, where it lies
      map.add_in_place(cyl, head, number, blk + 1, size, true);
      continue;
    }
    sector.resize(size);
    bool good = !bad && expand(blk, n, sector.data(), size);
    if (!map.add(cyl, head, number, good ? sector.data() : nullptr, size)) {
      *too_large = true;
      return false;
    }
  }
  return true;
}

}  // namespace

Result decode_teledisk(const uint8_t* data, size_t n, Raw& out) {
  out = Raw{};
  Reader r(data, n);
  // Signature, sequence, check sequence, version, data rate, drive type,
  // stepping and comment flag, DOS allocation flag, sides, CRC.
  const uint8_t* h = r.take(12);
  if (!h || !((h[0] == 'T' && h[1] == 'D') || (h[0] == 't' && h[1] == 'd')) || teledisk_crc(h, 10) != le16(h + 10))
    return Result::not_mine;
  bool packed = h[0] == 't';
  // Before version 2.0 advanced compression was another scheme (LZW).
  if (packed && h[4] < 20) return Result::damaged;
  Stream s(r, packed);
  if (h[7] & 0x80) {  // a comment: its header (CRC, length, date), then the text
    const uint8_t* ch = s.take(10);
    if (!ch || !s.take(le16(ch + 2))) return Result::damaged;
  }
  SectorMap map;
  std::vector<uint8_t> sector;
  bool too_large = false;
  for (unsigned t = 0; t < kMaxTrackRecords; t++) {
    const uint8_t* p = s.take(1);  // sectors (FF ends the image), cylinder, head, CRC
    if (!p || *p == 0xFF) break;
    uint8_t th[3] = {*p};
    if (!(p = s.take(3))) break;
    th[1] = p[0], th[2] = p[1];
    if (uint8_t(teledisk_crc(th, 3)) != p[2]) break;  // the rest cannot be trusted
    if (!read_sectors(s, th[0], th[1], th[2] & 1, map, sector, &too_large)) break;
  }
  if (too_large) return Result::too_large;
  return map.build(out);
}

}  // namespace dos::image
