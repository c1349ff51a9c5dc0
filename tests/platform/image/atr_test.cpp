// ATR images decoded to the raw disk: every sector at its place from
// sector 1, whichever way a double-density image stores its first three,
// and the header's size against the file's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/image/image_file.h"
#include "platform/image/sector/atr.h"
#include "support/atari_disk.h"

namespace {

using dos::image::Raw;
using dos::image::Result;
using fjtest::AtariDisk;
using fjtest::AtariDos;

Result decode(const std::string& atr, Raw& out) {
  return dos::image::decode_atr(reinterpret_cast<const uint8_t*>(atr.data()), atr.size(), out);
}

// A disk whose every sector begins with its number and the size of its
// slot, so that a sector read from the wrong place shows.
AtariDisk numbered(uint32_t bytes, uint32_t count) {
  AtariDisk d(bytes, count, AtariDos::mydos);
  for (uint32_t n = 1; n <= count; n++) {
    d.sector(n)[0] = uint8_t(n & 0xFF), d.sector(n)[1] = uint8_t(n >> 8);
    d.sector(n)[127] = uint8_t(n % 251);
  }
  return d;
}

struct Shape {
  const char* name;
  uint32_t bytes, count;
  bool padded;
  unsigned cylinders, sectors;
};

class AtrShape : public ::testing::TestWithParam<Shape> {};

// Single, enhanced and double density (the first three sectors stored as
// 128 bytes or padded to 256), a double-sided disk and a hard disk's
// image of no floppy's size: every sector where a raw image of the disk
// holds it, the disk's shape given.
TEST_P(AtrShape, SectorsInPlace) {
  const Shape& s = GetParam();
  AtariDisk d = numbered(s.bytes, s.count);
  Raw raw;
  ASSERT_EQ(decode(d.atr(s.padded), raw), Result::decoded);
  EXPECT_EQ(raw.sector, s.bytes);
  EXPECT_EQ(raw.first, 1u);
  EXPECT_EQ(raw.heads, 1u);
  EXPECT_EQ(raw.cylinders, s.cylinders);
  EXPECT_EQ(raw.sectors, s.sectors);
  EXPECT_TRUE(raw.holes.empty());
  ASSERT_EQ(raw.bytes.size(), size_t(s.bytes) * s.count);
  for (uint32_t n = 1; n <= s.count; n++) {
    const uint8_t* p = &raw.bytes[size_t(n - 1) * s.bytes];
    ASSERT_EQ(p[0] | p[1] << 8, int(n)) << "sector " << n;
    ASSERT_EQ(p[127], n % 251) << "sector " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Atari, AtrShape,
                         ::testing::Values(Shape{"single", 128, 720, false, 40, 18},
                                           Shape{"enhanced", 128, 1040, false, 40, 26},
                                           Shape{"double", 256, 720, false, 40, 18},
                                           Shape{"double_padded", 256, 720, true, 40, 18},
                                           Shape{"double_sided", 256, 1440, false, 80, 18},
                                           Shape{"hard_disk", 256, 2000, false, 1, 2000}),
                         [](const auto& info) { return std::string(info.param.name); });

// The header's size against the file's: a file cut short ends with its
// last whole sector, bytes past the header's size are no part of the disk,
// and the recogniser knows the format by its signature.
TEST(Atr, HeaderSizeAgainstTheFile) {
  std::string atr = numbered(128, 720).atr();
  Raw raw;
  ASSERT_EQ(decode(atr.substr(0, 16 + 100 * 128 + 60), raw), Result::decoded);
  EXPECT_EQ(raw.bytes.size(), 100u * 128);
  EXPECT_EQ(raw.cylinders * raw.sectors, 100u);
  ASSERT_EQ(decode(atr + std::string(1000, 'x'), raw), Result::decoded);
  EXPECT_EQ(raw.bytes.size(), 720u * 128);

  const auto* p = reinterpret_cast<const uint8_t*>(atr.data());
  EXPECT_TRUE(dos::image::looks_decodable(p, 16));
  EXPECT_STREQ(dos::image::format_name(p, 16), "an ATR image");
  ASSERT_EQ(dos::image::decode_image(p, atr.size(), raw), Result::decoded);
  EXPECT_EQ(raw.bytes.size(), 720u * 128);
}

// A header that does not hold together is no ATR (the bytes are then a raw
// image); one that does, over no whole sector, is a damaged one.
TEST(Atr, Refused) {
  std::string good = numbered(256, 720).atr();
  auto with = [&](size_t at, char b) {
    std::string s = good;
    s[at] = b;
    return s;
  };
  struct Case {
    const char* what;
    std::string bytes;
    Result want;
  } cases[] = {
      {"another signature", with(1, '\x03'), Result::not_mine},
      {"a header cut short", good.substr(0, 15), Result::not_mine},
      {"sectors of 100 bytes", with(4, 100), Result::not_mine},
      {"sectors of 1024 bytes", with(5, 4), Result::not_mine},
      {"no sector after the header", good.substr(0, 16), Result::damaged},
      {"less than a sector", good.substr(0, 16 + 100), Result::damaged},
  };
  for (const Case& c : cases) {
    Raw raw;
    EXPECT_EQ(decode(c.bytes, raw), c.want) << c.what;
    EXPECT_TRUE(raw.bytes.empty()) << c.what;
  }
}

}  // namespace
