// What MFS and HFS share: Mac Roman against iconv's MACINTOSH table (but
// for the two characters where iconv and Apple's own table part: the
// increment sign, which iconv makes a Greek delta, and the Apple logo,
// which it puts elsewhere in the private area), a label in code page 437,
// and the free space of large allocation blocks.
#include <gtest/gtest.h>

#include "platform/drive/fs/macintosh.h"
#include "support/run.h"

namespace {

TEST(MacRoman, AsIconvHasIt) {
  std::string all;
  for (int c = 1; c < 256; c++)
    if (c != 0xC6 && c != 0xF0) all += char(c);
  fjtest::Command iconv;
  iconv.argv = {"iconv", "-f", "MACINTOSH", "-t", "UTF-8"};
  iconv.input = all;
  fjtest::Result r = fjtest::run(iconv);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(dos::mac::roman_to_utf8(reinterpret_cast<const uint8_t*>(all.data()), all.size()), r.out);
  const uint8_t apple[] = {0xC6, 0xF0, 0x00};
  EXPECT_EQ(dos::mac::roman_to_utf8(apple, 3), "\u2206\uf8ff\ufffd");
}

TEST(MacRoman, LabelInCodePage437) {
  const uint8_t name[] = {'D', 0x8E, 0x80, '\r', 0xA5, 0xAA, ' ', ' '};
  EXPECT_EQ(dos::mac::roman_label(name, sizeof name), "D\x82\x8e___");
}

// Blocks of 64 sectors or fewer are counted as they are; larger ones as
// blocks of 64 sectors, as many as the figures hold.
TEST(MacFree, LargeBlocks) {
  struct Case {
    uint32_t free, total, bytes;
    uint16_t avail, all, sclus;
  } cases[] = {
      {1568, 1594, 512, 1568, 1594, 1},
      {385, 391, 1024, 385, 391, 2},
      {100, 200, 65536, 200, 400, 64},
      {65535, 65535, 512 * 1000, 65535, 65535, 64},
  };
  for (const auto& c : cases) {
    dos::dfree df;
    dos::mac::set_free(c.free, c.total, c.bytes, df);
    EXPECT_EQ(df.df_avail, c.avail) << c.bytes;
    EXPECT_EQ(df.df_total, c.all) << c.bytes;
    EXPECT_EQ(df.df_sclus, c.sclus) << c.bytes;
    EXPECT_EQ(df.df_bsec, 512);
  }
}

}  // namespace
