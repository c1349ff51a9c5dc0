// The fields of the structures on a disk (little-endian, and the few
// big-endian ones), as the FAT reader and
// the image decoders take them apart, and the one reader every decoder
// walks its file with. Inline: there is no bytes.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dos {

inline uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t le32(const uint8_t* p) { return uint32_t(le16(p)) | uint32_t(le16(p + 2)) << 16; }
// Big-endian ones, as PCE's and TransCopy's images store them.
inline uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t be32(const uint8_t* p) { return uint32_t(be16(p)) << 16 | be16(p + 2); }

// The bytes from begin to end, read front to back from p. Every read checks
// what is left in one place, take: a read past the end fails the reader,
// which then stays failed, gives null or zeros and has nothing left, so a
// decoder may read a whole record and ask ok() once. A length or an offset
// is taken as the file gives it, up to 2^64, and compared with what is
// left before it moves a pointer.
struct Reader {
  const uint8_t* begin;  // at(0)
  const uint8_t* p;
  const uint8_t* end;
  bool failed = false;

  Reader() : Reader(nullptr, nullptr) {}  // of no bytes
  Reader(const uint8_t* from, const uint8_t* to) : begin(from), p(from), end(to) {}
  Reader(const uint8_t* from, size_t n) : begin(from), p(from), end(from + n) {}

  bool ok() const { return !failed; }
  size_t left() const { return failed ? 0 : size_t(end - p); }
  // The next n bytes, or null when fewer are left.
  const uint8_t* take(uint64_t n) {
    if (failed || uint64_t(end - p) < n) {
      failed = true;
      return nullptr;
    }
    const uint8_t* at = p;
    p += n;
    return at;
  }
  void skip(uint64_t n) { take(n); }
  // The next n bytes as a reader of their own (its at(0) is the first of
  // them), which this one has passed; failed, as this one then is, when
  // fewer are left.
  Reader sub(uint64_t n) {
    const uint8_t* at = take(n);
    Reader r(at ? at : end, at ? size_t(n) : 0);
    r.failed = failed;
    return r;
  }
  // The same bytes, read from offset off of them whatever was read before;
  // failed when off is past the end or this reader has failed.
  Reader at(uint64_t off) const {
    Reader r = *this;
    r.p = begin;
    r.skip(off);
    return r;
  }
  // Passes the next k bytes; true when they are `s`.
  bool signature(const char* s, size_t k) {
    const uint8_t* b = take(k);
    return b && memcmp(b, s, k) == 0;
  }
  uint8_t u8() {
    const uint8_t* b = take(1);
    return b ? b[0] : 0;
  }
  uint16_t le16() {
    const uint8_t* b = take(2);
    return b ? dos::le16(b) : 0;
  }
  uint32_t le32() {
    const uint8_t* b = take(4);
    return b ? dos::le32(b) : 0;
  }
  uint16_t be16() {
    const uint8_t* b = take(2);
    return b ? dos::be16(b) : 0;
  }
  uint32_t be32() {
    const uint8_t* b = take(4);
    return b ? dos::be32(b) : 0;
  }
};

}  // namespace dos
