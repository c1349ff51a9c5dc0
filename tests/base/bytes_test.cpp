// The reader every decoder walks its file with: its fields in both byte
// orders, a read past the end that fails it for good, and lengths and
// offsets of any size, which never move it outside its bytes.
#include "base/bytes.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using dos::Reader;

const uint8_t kBytes[10] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 'T', 'K'};

TEST(Reader, ReadsEachFieldAndFailsForGoodPastTheEnd) {
  struct Case {
    const char* what;
    uint64_t (*read)(Reader& r);  // from a reader of kBytes
    uint64_t want;
    bool ok;
    size_t left;
  } cases[] = {
      {"fields in turn",
       [](Reader& r) -> uint64_t {
         uint64_t v = r.u8();
         v |= r.le16() << 8;
         return v | uint64_t(r.le32()) << 24;
       },
       0xDEBC9A78'5634'12, true, 3},
      {"big-endian", [](Reader& r) -> uint64_t {
         uint64_t v = r.be16();
         return v << 32 | r.be32();
       }, 0x1234'56789ABC, true, 4},
      {"a field cut short is 0", [](Reader& r) -> uint64_t { return r.skip(9), r.le16(); }, 0, false, 0},
      {"nothing is read once failed", [](Reader& r) -> uint64_t { return r.skip(11), r.take(0) != nullptr; }, 0, false, 0},
      {"to the end exactly", [](Reader& r) -> uint64_t { return r.take(10) == kBytes; }, 1, true, 0},
      {"signature", [](Reader& r) -> uint64_t { return r.skip(8), r.signature("TK", 2); }, 1, true, 0},
      {"another signature", [](Reader& r) -> uint64_t { return r.skip(8), r.signature("TR", 2); }, 0, true, 0},
      {"a signature cut short", [](Reader& r) -> uint64_t { return r.skip(9), r.signature("KX", 2); }, 0, false, 0},
      // Lengths no pointer could be moved by.
      {"skip 2^64 - 1", [](Reader& r) -> uint64_t { return r.skip(1), r.skip(UINT64_MAX), 0; }, 0, false, 0},
      {"take all but one of 2^64", [](Reader& r) -> uint64_t { return r.skip(3), r.take(UINT64_MAX - 1) != nullptr; }, 0,
       false, 0},
      // A reader of the next bytes: its own end, its own offsets.
      {"sub", [](Reader& r) -> uint64_t { return r.skip(2), r.sub(4).be32(); }, 0x56789ABC, true, 4},
      {"past a sub's end",
       [](Reader& r) -> uint64_t {
         Reader s = r.sub(2);
         uint64_t v = s.le16();
         s.u8();
         return v << 1 | s.ok();
       },
       0x3412 << 1, true, 8},
      {"a sub at its offset", [](Reader& r) -> uint64_t { return r.skip(4), r.sub(4).at(2).be16(); }, 0xDEF0, true, 2},
      {"a sub past the end", [](Reader& r) -> uint64_t { Reader s = r.sub(11); return s.ok() + s.left(); }, 0, false, 0},
      {"a sub of 2^64 - 1", [](Reader& r) -> uint64_t { return r.skip(1), r.sub(UINT64_MAX).ok(); }, 0, false, 0},
      // Offsets count from the beginning, wherever the reader is.
      {"at", [](Reader& r) -> uint64_t { return r.skip(6), r.at(1).u8(); }, 0x34, true, 4},
      {"at the end", [](Reader& r) -> uint64_t { Reader a = r.at(10); return a.ok() + a.left(); }, 1, true, 10},
      {"at past the end", [](Reader& r) -> uint64_t { return r.at(11).ok(); }, 0, true, 10},
      {"at 2^64 - 1", [](Reader& r) -> uint64_t { return r.at(UINT64_MAX).ok(); }, 0, true, 10},
      {"at, of a failed reader", [](Reader& r) -> uint64_t { return r.skip(11), r.at(0).ok(); }, 0, false, 0},
  };
  for (const Case& c : cases) {
    Reader r(kBytes, sizeof kBytes);
    EXPECT_EQ(c.read(r), c.want) << c.what;
    EXPECT_EQ(r.ok(), c.ok) << c.what;
    EXPECT_EQ(r.left(), c.left) << c.what;
  }
}

}  // namespace
