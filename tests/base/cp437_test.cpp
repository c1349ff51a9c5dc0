// The CP437 look-alike table, both ways, and characters as UTF-8.
#include "base/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(Cp437, KeyGlyphs) {
  struct Case {
    int code;
    char32_t glyph;
  } cases[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x07, U'•'}, {0x1A, U'→'}, {0x20, U' '}, {0x41, U'A'},
      {0x7E, U'~'}, {0x7F, U'⌂'}, {0x80, U'Ç'}, {0x81, U'ü'}, {0x82, U'é'}, {0x8A, U'è'},
      {0x9A, U'Ü'}, {0xA4, U'ñ'}, {0xB0, U'░'}, {0xB1, U'▒'}, {0xB2, U'▓'}, {0xB3, U'│'},
      {0xBA, U'║'}, {0xBB, U'╗'}, {0xBC, U'╝'}, {0xBF, U'┐'}, {0xC0, U'└'}, {0xC4, U'─'},
      {0xC8, U'╚'}, {0xC9, U'╔'}, {0xCD, U'═'}, {0xD9, U'┘'}, {0xDA, U'┌'}, {0xDB, U'█'},
      {0xE1, U'ß'}, {0xE3, U'π'}, {0xF8, U'°'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dos::cp437_to_unicode(static_cast<uint8_t>(c.code)), c.glyph) << std::hex << c.code;
}

// Every code above the control codes has a look-alike of its own, so what
// is drawn can be read back, and typing a look-alike gives its code.
TEST(Cp437, LookAlikesAreDistinctAndReadBack) {
  std::set<char32_t> seen;
  for (int c = 1; c < 256; ++c) {
    char32_t u = dos::cp437_to_unicode(static_cast<uint8_t>(c));
    EXPECT_TRUE(seen.insert(u).second) << "code " << c << " repeats U+" << std::hex << static_cast<unsigned>(u);
    if (c >= 32 && c != 127) {
      EXPECT_EQ(dos::unicode_to_cp437(u), c) << c;
    }
  }
}

TEST(Cp437, CharactersThePcLacksHaveNoCode) {
  for (char32_t u : {U'€', U'ł', U'→', U'☺', U'⌂', U'\u0000', U'\u001B', U'\u007F', U'\U0001F600'})
    EXPECT_EQ(dos::unicode_to_cp437(u), -1) << std::hex << static_cast<unsigned>(u);
}

// Names and text go to the host as UTF-8: ASCII as it is, controls
// included, and the upper half as the look-alikes drawn on screen.
TEST(Cp437, TextAsUtf8) {
  struct Case {
    std::string cp437;
    std::string utf8;
  } cases[] = {
      {"", ""},
      {"README.TXT", "README.TXT"},
      {"CAF\x90.TXT", "CAF\u00C9.TXT"},            // two bytes
      {"\xE1\xE6\xFF", "\u00DF\u00B5\u00A0"},     // sharp s, micro, no-break space
      {"\xB0\xC9\xCD\xBB\xFE", "\u2591\u2554\u2550\u2557\u25A0"},  // three bytes
      {"\x9E\xE0", "\u20A7\u03B1"},
      {std::string("A\x00\x01\n\x1B\x7F", 6), std::string("A\x00\x01\n\x1B\x7F", 6)},
  };
  for (const auto& c : cases) EXPECT_EQ(dos::cp437_to_utf8(c.cp437), c.utf8) << c.cp437;
}

// One character as UTF-8, at the edges of its one, two, three and four bytes.
TEST(Cp437, CharacterAsUtf8) {
  struct Case {
    char32_t u;
    std::string utf8;
  } cases[] = {
      {U'\0', std::string(1, '\0')}, {0x7F, "\x7F"},     {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},         {0x800, "\xE0\xA0\x80"}, {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    dos::append_utf8(out, c.u);
    EXPECT_EQ(out, "x" + c.utf8) << std::hex << static_cast<unsigned>(c.u);
  }
}

}  // namespace

namespace {

// UTF-8 read a character at a time: each case's characters (kNotUtf8 for
// a byte that begins no well-formed sequence) and where each ends.
TEST(Cp437, Utf8ReadACharacterAtATime) {
  using Steps = std::vector<std::pair<char32_t, size_t>>;
  const char32_t bad = dos::kNotUtf8;
  struct Case {
    const char* what;
    std::string text;
    Steps want;
  } cases[] = {
      {"ascii", "A~", {{U'A', 1}, {U'~', 2}}},
      {"two, three and four bytes", "\xC3\xA9\xE2\x96\x93\xF0\x9F\x98\x80", {{U'é', 2}, {U'▓', 5}, {0x1F600, 9}}},
      {"a stray continuation byte", "\x80" "A", {{bad, 1}, {U'A', 2}}},
      {"an overlong lead", "\xC1\x81", {{bad, 1}, {bad, 2}}},
      {"a lead past F7", "\xF8\x80", {{bad, 1}, {bad, 2}}},
      {"cut short by a plain byte", "\xE2\x96" "A", {{bad, 2}, {U'A', 3}}},
      {"cut short by the end", "\xE2\x96", {{bad, 2}}},
      {"an overlong three-byte form", "\xE0\x81\x81" "A", {{bad, 3}, {U'A', 4}}},
      {"a surrogate", "\xED\xA0\x80", {{bad, 3}}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {{bad, 4}}},
  };
  for (const Case& c : cases) {
    Steps got;
    for (size_t i = 0; i < c.text.size();) {
      char32_t u = dos::next_utf8(c.text, i);
      got.emplace_back(u, i);
    }
    EXPECT_EQ(got, c.want) << c.what;
  }
}

}  // namespace
