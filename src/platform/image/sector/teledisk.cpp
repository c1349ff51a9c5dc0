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
  // The next k bytes; failed, as every take after it, when the stream ends
  // first. Stored, they are the image's own; expanded, they last until the
  // next take.
  Reader take(size_t k) {
    if (!lzh_) return r_.sub(k);
    size_t got = 0;
    if (!ended_ && k <= kMaxExpanded - given_) {
      given_ += k;
      buf_.resize(k);
      while (got < k && lzh_->next(buf_[got])) got++;
    }
    ended_ = ended_ || got < k;
    Reader r(buf_.data(), got);
    r.failed = ended_;
    return r;
  }

 private:
  Reader r_;
  std::unique_ptr<Lzh> lzh_;
  std::vector<uint8_t> buf_;
  uint64_t given_ = 0;
  bool ended_ = false;
};

// Expands a sector's data block (its encoding byte first) into size bytes;
// false unless it fills them exactly.
bool expand(Reader blk, uint8_t* out, size_t size) {
  uint8_t encoding = blk.u8();
  if (!blk.ok()) return false;
  size_t got = 0;
  switch (encoding) {
    case 0: {  // raw
      const uint8_t* raw = blk.take(size);
      if (!raw) return false;
      memcpy(out, raw, size);
      return true;
    }
    case 1:  // (count, 2-byte pattern) pairs
      while (got < size) {
        size_t count = blk.le16();
        uint8_t a = blk.u8(), b = blk.u8();
        if (!blk.ok() || count * 2 > size - got) return false;
        for (size_t i = 0; i < count; i++) out[got++] = a, out[got++] = b;
      }
      return true;
    case 2:  // literal runs (0, length, bytes) and repeats (length / 2, count, bytes)
      while (got < size) {
        uint8_t code = blk.u8(), next = blk.u8();
        if (!blk.ok()) return false;
        size_t len = code ? code * 2 : next, reps = code ? next : 1;
        const uint8_t* run = blk.take(len);
        if (!run || len * reps > size - got) return false;
        for (size_t r = 0; r < reps; r++, got += len) memcpy(out + got, run, len);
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
    Reader h = s.take(6);  // cylinder, head, number, size code, flags, CRC
    h.skip(2);
    uint8_t number = h.u8(), code = h.u8(), flags = h.u8();
    if (!h.ok()) return false;
    bool has_data = !(flags & 0x30);
    Reader blk;
    if (has_data) {
      size_t n = s.take(2).le16();
      blk = s.take(n);
      if (!blk.ok()) return false;
    }
    // Records of data found outside any sector, and sizes past 8 KiB, are
    // no sectors of the disk.
    if (flags & 0x40 || code > 6) continue;
    size_t size = size_t(128) << code;
    // Its data: not recorded (a sector DOS did not use, passed over), not
    // found after its ID, or read with a CRC error.
    const char* why = flags & 0x20 ? "no data field" : flags & 0x10 ? "not recorded" : "data CRC error";
    bool bad = !has_data || (flags & 0x02);
    Reader raw = blk;  // encoding 0, then the sector as it is
    if (!bad && !s.packed() && blk.left() > size && raw.u8() == 0) {  // raw, where it lies
      map.add_in_place(cyl, head, number, raw.take(size), size, true);
      continue;
    }
    sector.resize(size);
    bool good = !bad && expand(blk, sector.data(), size);
    if (!map.add(cyl, head, number, good ? sector.data() : nullptr, size, bad ? why : "unreadable")) {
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
  // The header: signature, sequence, check sequence, version, data rate,
  // drive type, stepping and comment flag, DOS allocation flag, sides, and
  // the CRC of those ten bytes.
  const uint8_t* head = r.take(10);
  uint16_t crc = r.le16();
  if (!r.ok() || teledisk_crc(head, 10) != crc) return Result::not_mine;
  Reader h(head, 10);
  const uint8_t* signature = h.take(2);
  h.skip(2);
  uint8_t version = h.u8();
  h.skip(2);
  uint8_t stepping = h.u8();
  bool packed = memcmp(signature, "td", 2) == 0;
  if (!packed && memcmp(signature, "TD", 2) != 0) return Result::not_mine;
  // Before version 2.0 advanced compression was another scheme (LZW).
  if (packed && version < 20) return Result::damaged;
  Stream s(r, packed);
  if (stepping & 0x80) {  // a comment: its header (CRC, length, date), then the text
    Reader ch = s.take(10);
    ch.skip(2);
    if (!s.take(ch.le16()).ok()) return Result::damaged;
  }
  SectorMap map;
  std::vector<uint8_t> sector;
  bool too_large = false;
  for (unsigned t = 0; t < kMaxTrackRecords; t++) {
    // Sectors (FF ends the image), cylinder, head, and the CRC of the three.
    uint8_t sectors = s.take(1).u8();
    if (sectors == 0xFF) break;
    Reader rest = s.take(3);
    uint8_t th[3] = {sectors, rest.u8(), rest.u8()};
    uint8_t check = rest.u8();
    if (!rest.ok() || uint8_t(teledisk_crc(th, 3)) != check) break;  // the rest cannot be trusted
    if (!read_sectors(s, th[0], th[1], th[2] & 1, map, sector, &too_large)) break;
  }
  if (too_large) return Result::too_large;
  return map.build(out);
}

}  // namespace dos::image
