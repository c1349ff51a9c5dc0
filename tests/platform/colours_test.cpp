// PC attributes as terminal colours.
#include "platform/colours.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The expected style in terminal colour numbers; pair and reverse are left out here and checked by
// the later tests.
struct Want {
  int fg, bg;
  bool bold, blink, blank;
};

TEST(Colours, PcOrderIsMirroredOntoTerminalOrder) {
  // PC: 0 black 1 blue 2 green 3 cyan 4 red 5 magenta 6 brown 7 grey.
  // Terminal: 0 black 1 red 2 green 3 yellow 4 blue 5 magenta 6 cyan 7 white.
  int want[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int pc = 0; pc < 8; ++pc) EXPECT_EQ(dos::pc_to_term_colour(pc), want[pc]) << pc;
}

TEST(Colours, AttributesOnSixteenAndEightColours) {
  // The low four bits of attr are the foreground, bits 4 to 6 the background and bit 7 the blink.
  // 0x1E is PC colour 14 on 1: brown 6 maps to 3, so bright gives 11 on sixteen colours, but 3
  // with bold on eight. Equal foreground and background set blank and change fg, so 0x00 gives 7
  // on 0. Dark grey on eight colours becomes plain 7, without bold.
  struct Case {
    const char* what;
    int attr;
    Want on16, on8;
  } cases[] = {
      {"grey on black", 0x07, {7, 0, false, false, false}, {7, 0, false, false, false}},
      {"yellow on blue", 0x1E, {11, 4, false, false, false}, {3, 4, true, false, false}},
      {"white on red", 0x4F, {15, 1, false, false, false}, {7, 1, true, false, false}},
      {"blinking white on red", 0xCF, {15, 1, false, true, false}, {7, 1, true, true, false}},
      {"blue on grey", 0x71, {4, 7, false, false, false}, {4, 7, false, false, false}},
      {"dark grey on black", 0x08, {8, 0, false, false, false}, {7, 0, false, false, false}},
      {"black on black", 0x00, {7, 0, false, false, true}, {7, 0, false, false, true}},
      {"grey on grey", 0x77, {0, 7, false, false, true}, {0, 7, false, false, true}},
      {"white on grey", 0x7F, {15, 7, false, false, false}, {7, 7, true, false, false}},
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

// Each pair stands for one colour combination and lies in 1..pairs_needed.
TEST(Colours, PairsAreConsistentAndInRange) {
  for (int colours : {16, 8}) {
    int n = colours == 16 ? 16 : 8;
    for (int a = 0; a < 256; ++a) {
      dos::TermStyle s = dos::map_attribute(static_cast<uint8_t>(a), colours);
      // Pair 0 is the terminal's default in curses, so no attribute may land on it; black on black
      // avoids it by taking foreground 7.
      EXPECT_GE(s.pair, 1) << a;
      EXPECT_LE(s.pair, dos::pairs_needed(colours)) << a;
      // With sixteen colours 0x1E gives 4 * 16 + 11 = 75; with eight, 4 * 8 + 3 = 35.
      EXPECT_EQ(s.pair, s.bg * n + s.fg) << a;
    }
  }
}

TEST(Colours, WithoutColourBrightIsBoldAndBackgroundIsReverse) {
  // Zero colours means monochrome: 0x4F has the bright bit and a non-black background, 0x07
  // neither.
  dos::TermStyle s = dos::map_attribute(0x4F, 0);
  EXPECT_TRUE(s.bold);
  EXPECT_TRUE(s.reverse);
  EXPECT_EQ(s.pair, 0);
  s = dos::map_attribute(0x07, 0);
  EXPECT_FALSE(s.bold);
  EXPECT_FALSE(s.reverse);
}

}  // namespace
