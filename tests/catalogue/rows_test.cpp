// File rows and date texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "catalogue/rows.h"
#include "support/dates.h"

namespace {

using fjtest::packed;

// The year keeps two digits, so 1980 and 2080 both print as 80, and 2107, the last year the seven
// bits can hold, prints as 07. Fields are not checked: 15 << 5 | 31 has month 15, day 31 and year
// 0 and comes out as 15-31-80.
TEST(ConvertDate, PrintsFieldsAsStored) {
  struct Case {
    uint16_t date;
    const char* text;
  } cases[] = {
      {packed(1991, 4, 9), "04-09-91"},
      {packed(1980, 1, 1), "01-01-80"},
      {packed(1999, 12, 31), "12-31-99"},
      {packed(2000, 1, 1), "01-01-00"},
      {packed(2007, 12, 31), "12-31-07"},
      {packed(2079, 6, 15), "06-15-79"},
      {packed(2080, 6, 15), "06-15-80"},
      {packed(2107, 12, 31), "12-31-07"},
      {0, "00-00-80"},
      {static_cast<uint16_t>(15 << 5 | 31), "15-31-80"},
      {static_cast<uint16_t>(13 << 5), "13-00-80"},
  };
  for (const Case& c : cases) {
    char buf[16];
    // With no zero byte in the buffer beforehand, the comparison fails unless convert_date writes
    // the terminator itself.
    std::memset(buf, 'x', sizeof buf);
    convert_date(c.date, buf);
    EXPECT_STREQ(buf, c.text);
  }
}

// The columns are 12, 8 and 7 wide with a space between, 29 in all. A longer size widens the row
// instead of being cut: 4294967295 has ten digits, which makes 32 characters and a terminator.
TEST(AddFiles, RowLayout) {
  struct Case {
    const char* name;
    uint16_t date;
    uint32_t size;  // as the disk stores it
    const char* row;
  } cases[] = {
      {"README.TXT", packed(1991, 4, 9), 452, "  README.TXT 04-09-91     452"},
      {"A", packed(1991, 4, 9), 1, "           A 04-09-91       1"},
      {"ABCDEFGH.TXT", packed(1991, 4, 9), 0, "ABCDEFGH.TXT 04-09-91       0"},
      {"Y2K.DOC", packed(2000, 1, 1), 1234567, "     Y2K.DOC 01-01-00 1234567"},
      {"LAST.DOC", packed(2107, 12, 31), 452, "    LAST.DOC 12-31-07     452"},
      {"BIG.BIN", packed(1991, 4, 9), 12345678, "     BIG.BIN 04-09-91 12345678"},
      {"MAX.BIN", packed(1991, 4, 9), 2147483647, "     MAX.BIN 04-09-91 2147483647"},
      {"HALF.BIN", packed(1991, 4, 9), 2147483648u, "    HALF.BIN 04-09-91 2147483648"},
      {"FULL.BIN", packed(1991, 4, 9), 4294967295u, "    FULL.BIN 04-09-91 4294967295"},
  };
  for (const Case& c : cases) {
    dos::ffblk ff{};
    std::strcpy(ff.ff_name, c.name);
    ff.ff_fdate = c.date;
    ff.ff_fsize = static_cast<int32_t>(c.size);  // the record holds the bits, signed as in DOS
    std::memset(entries[7], 'x', kRowSize);
    // The return value is the next free index, so filling row 7 gives 8.
    EXPECT_EQ(add_files(7, ff), 8);
    EXPECT_STREQ(entries[7], c.row) << c.name;
  }
}

// Every year a DOS date can hold keeps the row at 29 characters.
TEST(AddFiles, EveryYearFitsTheDateColumn) {
  dos::ffblk ff{};
  std::strcpy(ff.ff_name, "README.TXT");
  ff.ff_fsize = 452;
  for (int year = 1980; year <= 2107; ++year) {
    ff.ff_fdate = packed(year, 12, 31);
    add_files(0, ff);
    char want[40];
    std::snprintf(want, sizeof want, "  README.TXT 12-31-%02d     452", year % 100);
    ASSERT_STREQ(entries[0], want) << year;
  }
}

TEST(AddFiles, PastTheTableOnlyCounts) {
  static char before[kRowCount][kRowSize];
  std::memcpy(before, entries, sizeof entries);
  dos::ffblk ff{};
  std::strcpy(ff.ff_name, "X");
  // kRowCount is the first index past the table. The count still goes up by one there, while the
  // memcmp below shows that no row changed.
  EXPECT_EQ(add_files(kRowCount, ff), kRowCount + 1);
  EXPECT_EQ(add_files(5000, ff), 5001);
  EXPECT_EQ(std::memcmp(before, entries, sizeof entries), 0);
}

}  // namespace
