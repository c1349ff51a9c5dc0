// PC attributes as terminal colours.
#include "platform/terminal/colours.h"

#include <gtest/gtest.h>
#define NCURSES_NOMACROS  // only the colour numbers are wanted
#include <ncursesw/curses.h>

namespace {

// The PC's eight colours by name, as its text modes number them, and the
// terminal colour of each name, as curses numbers them.
struct Named {
  const char* name;
  int pc;
  int term;
};

const Named kColours[] = {
    {"black", 0, COLOR_BLACK},   {"blue", 1, COLOR_BLUE},       {"green", 2, COLOR_GREEN},
    {"cyan", 3, COLOR_CYAN},     {"red", 4, COLOR_RED},         {"magenta", 5, COLOR_MAGENTA},
    {"brown", 6, COLOR_YELLOW},  {"light grey", 7, COLOR_WHITE},
};

TEST(Colours, EachPcColourIsTheTerminalColourOfItsName) {
  for (const Named& c : kColours) EXPECT_EQ(dos::pc_to_term_colour(c.pc), c.term) << c.name;
}

struct Want {
  int fg, bg;
  bool bold, blink, blank;
};

// The bright half of the PC's foregrounds: the terminal's colours 8 to 15
// on 16 colours, bold on 8.
constexpr int kBright = 8;

TEST(Colours, AttributesOnSixteenAndEightColours) {
  struct Case {
    const char* what;
    int attr;
    Want on16, on8;
  } cases[] = {
      {"grey on black", 0x07, {COLOR_WHITE, COLOR_BLACK, false, false, false},
       {COLOR_WHITE, COLOR_BLACK, false, false, false}},
      {"yellow on blue", 0x1E, {kBright + COLOR_YELLOW, COLOR_BLUE, false, false, false},
       {COLOR_YELLOW, COLOR_BLUE, true, false, false}},
      {"white on red", 0x4F, {kBright + COLOR_WHITE, COLOR_RED, false, false, false},
       {COLOR_WHITE, COLOR_RED, true, false, false}},
      {"blinking white on red", 0xCF, {kBright + COLOR_WHITE, COLOR_RED, false, true, false},
       {COLOR_WHITE, COLOR_RED, true, true, false}},
      {"blue on grey", 0x71, {COLOR_BLUE, COLOR_WHITE, false, false, false},
       {COLOR_BLUE, COLOR_WHITE, false, false, false}},
      // Dark grey on black: bright black, or on 8 colours plain grey, since
      // bold black would not show.
      {"dark grey on black", 0x08, {kBright + COLOR_BLACK, COLOR_BLACK, false, false, false},
       {COLOR_WHITE, COLOR_BLACK, false, false, false}},
      // Text in its own background colour is a blank.
      {"black on black", 0x00, {COLOR_WHITE, COLOR_BLACK, false, false, true},
       {COLOR_WHITE, COLOR_BLACK, false, false, true}},
      {"grey on grey", 0x77, {COLOR_BLACK, COLOR_WHITE, false, false, true},
       {COLOR_BLACK, COLOR_WHITE, false, false, true}},
      {"white on grey", 0x7F, {kBright + COLOR_WHITE, COLOR_WHITE, false, false, false},
       {COLOR_WHITE, COLOR_WHITE, true, false, false}},
  };
  for (const auto& c : cases) {
    for (int colours : {16, 8}) {
      const Want& w = colours == 16 ? c.on16 : c.on8;
      dos::TermStyle s = dos::map_attribute(static_cast<uint8_t>(c.attr), colours);
      EXPECT_EQ(s.fg, w.fg) << c.what << " on " << colours;
      EXPECT_EQ(s.bg, w.bg) << c.what << " on " << colours;
      EXPECT_EQ(s.bold, w.bold) << c.what << " on " << colours;
      EXPECT_EQ(s.blink, w.blink) << c.what << " on " << colours;
      EXPECT_EQ(s.blank, w.blank) << c.what << " on " << colours;
    }
  }
}

// Over all 256 attributes: the painter sends each style's colours as they
// are, so they must be colours the terminal has, and a character it draws
// must show against its background.
TEST(Colours, EveryStyleIsDrawableAndVisible) {
  for (int colours : {16, 8}) {
    SCOPED_TRACE(colours);
    for (int a = 0; a < 256; ++a) {
      dos::TermStyle s = dos::map_attribute(static_cast<uint8_t>(a), colours);
      EXPECT_GE(s.fg, 0) << a;
      EXPECT_LT(s.fg, colours) << a;
      EXPECT_GE(s.bg, 0) << a;
      EXPECT_LT(s.bg, 8) << a;
      if (!s.blank) {
        EXPECT_TRUE(s.fg != s.bg || s.bold) << a;
      }
      if (s.bold) {
        EXPECT_EQ(colours, 8) << a;  // 16 colours have bright ones
      }
    }
  }
}

TEST(Colours, WithoutColourBrightIsBoldAndBackgroundIsReverse) {
  dos::TermStyle s = dos::map_attribute(0x4F, 0);
  EXPECT_TRUE(s.bold);
  EXPECT_TRUE(s.reverse);
  s = dos::map_attribute(0x07, 0);
  EXPECT_FALSE(s.bold);
  EXPECT_FALSE(s.reverse);
}

}  // namespace
