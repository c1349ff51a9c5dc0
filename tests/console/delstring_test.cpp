// delstring: deleting a run of characters, never outside the string.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "console/dataentr.h"

namespace {

struct DelCase {
  const char* text;
  int pos, max;
  const char* want;
};

const DelCase kCases[] = {
    {"ABCDE", 2, 2, "ADE"},
    {"ABCDE", 0, 3, "BCDE"},  // pos 0: the first character, whatever max
    {"ABCDE", 5, 1, "ABCD"},
    {"ABCDE", 1, 1, "BCDE"},
    {"ABCDE", 1, 5, ""},
    {"ABCDE", 3, 0, "ABCDE"},
    // Runs past the end delete up to the end only.
    {"ABCDE", 4, 10, "ABC"},
    {"ABCDE", 2, INT_MAX, "A"},
    {"ABCDE", 6, 1, "ABCDE"},
    {"ABCDE", 40, 3, "ABCDE"},
    {"", 0, 1, ""},
    {"", 1, 1, ""},
    // Negative counts delete nothing.
    {"ABCDE", -1, 2, "ABCDE"},
    {"ABCDE", 2, -1, "ABCDE"},
};

void PrintTo(const DelCase& c, std::ostream* os) {
  *os << "\"" << c.text << "\" pos " << c.pos << " max " << c.max;
}

class DelstringTest : public ::testing::TestWithParam<DelCase> {};

// The string sits in a buffer of exactly its own size, so a read or write
// beyond its terminator is caught.
TEST_P(DelstringTest, DeletesWithinTheString) {
  const DelCase& c = GetParam();
  size_t n = std::strlen(c.text) + 1;
  auto buf = std::make_unique<char[]>(n);
  std::memcpy(buf.get(), c.text, n);
  EXPECT_EQ(delstring(buf.get(), c.pos, c.max), 0);
  EXPECT_STREQ(buf.get(), c.want) << "\"" << c.text << "\" pos " << c.pos << " max " << c.max;
}

INSTANTIATE_TEST_SUITE_P(Cases, DelstringTest, ::testing::ValuesIn(kCases));

TEST(Delstring, LongestStringLosesItsLastCharacter) {
  std::string s(80, 'Q');
  s[79] = 'Z';
  auto buf = std::make_unique<char[]>(81);
  std::memcpy(buf.get(), s.c_str(), 81);
  delstring(buf.get(), 80, 1);
  EXPECT_EQ(std::string(buf.get()), std::string(79, 'Q'));
}

}  // namespace
