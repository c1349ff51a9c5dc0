// Shared by the dialogue's tests: a headless console over scripted keys that
// keeps a copy of the screen at every key read, exits turned into
// exceptions, and checks of what the console calls leave on the screen.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "base/screen.h"
#include "dos/session.h"
#include "support/exit.h"
#include "support/keys.h"

namespace fjtest {

// Scripted keys that photograph the screen each time a key is asked for, so
// a test can look at a box while it waits for its key.
class SnapshotKeys : public dos::KeySource {
 public:
  void push(std::string_view keys) { keys_.push(keys); }
  void push_codes(std::initializer_list<int> codes) { keys_.push_codes(codes); }
  int next_key() override {
    shots.push_back(dos::screen());
    return keys_.next_key();
  }
  size_t pending() const { return keys_.pending(); }
  std::vector<dos::Screen> shots;

 private:
  ScriptedKeys keys_;
};

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dos::start_headless(&keys, throw_exit);
  }
  SnapshotKeys keys;
};

// n of the cells an answer field is drawn with, before anything is typed.
inline std::string fill(int n) { return std::string(static_cast<size_t>(n), '\xB2'); }

// The characters of len cells from (x, y) on.
inline std::string text_at(const dos::Screen& s, int x, int y, int len) {
  std::string out;
  for (int i = 0; i < len; ++i) out += static_cast<char>(s.at(x + i, y).ch);
  return out;
}

// True when all len cells from (x, y) on carry attr.
inline bool attr_run(const dos::Screen& s, int x, int y, int len, uint8_t attr) {
  for (int i = 0; i < len; ++i)
    if (s.at(x + i, y).attr != attr) return false;
  return true;
}

// Checks every cell of a frame: the corners, the edges, and the caption in the
// top edge from column caption_col on, all in attribute attr.
inline void expect_frame(const dos::Screen& s, int left, int top, int right, int bottom,
                         int style, uint8_t attr, const char* caption, int caption_col) {
  static const uint8_t kParts[2][6] = {{0xC4, 0xB3, 0xDA, 0xBF, 0xD9, 0xC0},
                                       {0xCD, 0xBA, 0xC9, 0xBB, 0xBC, 0xC8}};
  const uint8_t* p = kParts[style - 1];
  int len = static_cast<int>(std::strlen(caption));
  for (int x = left; x <= right; ++x) {
    uint8_t want_top = p[0];
    if (x >= caption_col && x < caption_col + len) want_top = static_cast<uint8_t>(caption[x - caption_col]);
    if (x == left) want_top = p[2];
    if (x == right) want_top = p[3];
    uint8_t want_bottom = x == left ? p[5] : x == right ? p[4] : p[0];
    EXPECT_EQ(s.at(x, top).ch, want_top) << "top edge, column " << x;
    EXPECT_EQ(s.at(x, bottom).ch, want_bottom) << "bottom edge, column " << x;
    EXPECT_EQ(s.at(x, top).attr, attr) << "top edge, column " << x;
    EXPECT_EQ(s.at(x, bottom).attr, attr) << "bottom edge, column " << x;
  }
  for (int y = top + 1; y < bottom; ++y) {
    EXPECT_EQ(s.at(left, y).ch, p[1]) << "left edge, row " << y;
    EXPECT_EQ(s.at(right, y).ch, p[1]) << "right edge, row " << y;
    EXPECT_EQ(s.at(left, y).attr, attr) << "left edge, row " << y;
    EXPECT_EQ(s.at(right, y).attr, attr) << "right edge, row " << y;
  }
}

// Fills the whole screen with a pattern of characters and colours.
inline void fill_pattern(dos::Screen& s) {
  for (int y = 1; y <= dos::kRows; ++y)
    for (int x = 1; x <= dos::kColumns; ++x)
      s.at(x, y) = dos::Cell{static_cast<uint8_t>('!' + (x * 7 + y * 3) % 90),
                             static_cast<uint8_t>((x + y * 5) % 256)};
}

inline bool same_cells(const dos::Screen& a, const dos::Screen& b) {
  return std::memcmp(a.cells, b.cells, sizeof a.cells) == 0;
}

// What the console calls leave besides the cells: the window in screen
// cells, the text attribute, the cursor's shape (0 hidden, 1 solid block,
// 2 normal) and, unless x is 0, the cursor's screen cell.
struct ConsoleState {
  int left, top, right, bottom;
  int attr;
  int shape;
  int x = 0, y = 0;
  bool operator==(const ConsoleState&) const = default;
};

inline std::ostream& operator<<(std::ostream& o, const ConsoleState& c) {
  o << "window (" << c.left << "," << c.top << ")-(" << c.right << "," << c.bottom << "), attribute 0x"
    << std::hex << c.attr << std::dec << ", cursor shape " << c.shape;
  if (c.x) o << " at (" << c.x << "," << c.y << ")";
  return o;
}

// The screen's console state, with its cursor cell only when want has one.
inline ConsoleState state_of(const dos::Screen& s, const ConsoleState& want) {
  ConsoleState got{s.win_left, s.win_top, s.win_right, s.win_bottom, s.attr, s.cursor_shape};
  if (want.x) got.x = s.cur_x, got.y = s.cur_y;
  return got;
}

#define EXPECT_CONSOLE_STATE(screen, ...)                                       \
  do {                                                                          \
    const ::fjtest::ConsoleState want_state_{__VA_ARGS__};                      \
    EXPECT_EQ(::fjtest::state_of((screen), want_state_), want_state_);          \
  } while (0)

}  // namespace fjtest
