// The fields of the structures on a disk (little-endian, and the few
// big-endian ones), as the FAT reader and
// the image decoders take them apart, and the one reader every decoder
// walks its file with. Inline: there is no bytes.cpp.
#pragma once
#include <cstddef>
#include <cstdint>

namespace dos {

inline uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t le32(const uint8_t* p) { return uint32_t(le16(p)) | uint32_t(le16(p + 2)) << 16; }
// Big-endian ones, as PCE's and TransCopy's images store them.
inline uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t be32(const uint8_t* p) { return uint32_t(be16(p)) << 16 | be16(p + 2); }

// The bytes from p to end, read front to back. Every read checks what is
// left in one place, take: a read past the end fails the reader, which then
// stays failed, gives null or zeros and has nothing left, so a decoder may
// read a whole record and ask ok() once.
struct Reader {
  const uint8_t* p;
  const uint8_t* end;
  bool failed = false;

  Reader(const uint8_t* from, const uint8_t* to) : p(from), end(to) {}
  Reader(const uint8_t* from, size_t n) : p(from), end(from + n) {}

  bool ok() const { return !failed; }
  size_t left() const { return failed ? 0 : size_t(end - p); }
  // The next n bytes, or null when fewer are left.
  const uint8_t* take(size_t n) {
    if (failed || size_t(end - p) < n) {
      failed = true;
      return nullptr;
    }
    const uint8_t* at = p;
    p += n;
    return at;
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
};

}  // namespace dos
