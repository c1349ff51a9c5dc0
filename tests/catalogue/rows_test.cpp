// File rows and date texts.
#include <gtest/gtest.h>

#include <cstring>

#include "catalogue/rows.h"
#include "support/dates.h"

namespace {

using fjtest::packed;

TEST(ConvertDate, PrintsFieldsAsStored) {
  struct Case {
    uint16_t date;
    const char* text;
  } cases[] = {
      {packed(1991, 4, 9), "04-09-91"},
      {packed(1980, 1, 1), "01-01-80"},
      {packed(1999, 12, 31), "12-31-99"},
      {packed(2000, 1, 1), "01-01-100"},
      {packed(2107, 12, 31), "12-31-207"},
      {0, "00-00-80"},
      {static_cast<uint16_t>(15 << 5 | 31), "15-31-80"},
      {static_cast<uint16_t>(13 << 5), "13-00-80"},
  };
  for (const Case& c : cases) {
    char buf[16];
    std::memset(buf, 'x', sizeof buf);
    convert_date(c.date, buf);
    EXPECT_STREQ(buf, c.text);
  }
}

TEST(AddFiles, RowLayout) {
  struct Case {
    const char* name;
    uint16_t date;
    int32_t size;
    const char* row;
  } cases[] = {
      {"README.TXT", packed(1991, 4, 9), 452, "  README.TXT 04-09-91     452"},
      {"A", packed(1991, 4, 9), 1, "           A 04-09-91       1"},
      {"ABCDEFGH.TXT", packed(1991, 4, 9), 0, "ABCDEFGH.TXT 04-09-91       0"},
      {"Y2K.DOC", packed(2000, 1, 1), 1234567, "     Y2K.DOC 01-01-100 1234567"},
      {"BIG.BIN", packed(1991, 4, 9), 12345678, "     BIG.BIN 04-09-91 12345678"},
      {"MAX.BIN", packed(1991, 4, 9), 2147483647, "     MAX.BIN 04-09-91 2147483647"},
      {"NEG.BIN", packed(1991, 4, 9), -1, "     NEG.BIN 04-09-91      -1"},
  };
  for (const Case& c : cases) {
    dos::ffblk ff{};
    std::strcpy(ff.ff_name, c.name);
    ff.ff_fdate = c.date;
    ff.ff_fsize = c.size;
    std::memset(entries[7], 'x', kRowSize);
    EXPECT_EQ(add_files(7, ff), 8);
    EXPECT_STREQ(entries[7], c.row) << c.name;
  }
}

TEST(AddFiles, PastTheTableOnlyCounts) {
  static char before[kRowCount][kRowSize];
  std::memcpy(before, entries, sizeof entries);
  dos::ffblk ff{};
  std::strcpy(ff.ff_name, "X");
  EXPECT_EQ(add_files(kRowCount, ff), kRowCount + 1);
  EXPECT_EQ(add_files(5000, ff), 5001);
  EXPECT_EQ(std::memcmp(before, entries, sizeof entries), 0);
}

}  // namespace
