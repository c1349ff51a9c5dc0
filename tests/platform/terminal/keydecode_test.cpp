// Terminal input to DOS key codes.
#include "platform/terminal/keydecode.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

namespace {

using dos::TermKey;
using Input = std::variant<char32_t, TermKey>;

// Feeds one list of input through a new decoder and returns the codes in the order they came out.
// Characters and named keys enter by different calls but share the decoder and the queue, so an
// Esc can be followed by a named key, as in "Esc then F1". Nothing held from one case reaches the
// next.
std::vector<int> decode(std::vector<Input> in) {
  dos::KeyDecoder d;
  std::deque<int> out;
  for (const auto& i : in) {
    if (auto c = std::get_if<char32_t>(&i)) d.feed_char(*c, out);
    else d.feed_key(std::get<TermKey>(i), out);
  }
  // The end of the list counts as a pause. Without this call "lone Esc" would give nothing instead
  // of 27, and "Alt+O alone" would lack its 0, 24, since Esc O may still grow into Esc O D, the
  // Left key.
  d.idle(out);
  // Deque iterators do not convert to int, so the braces pick the range constructor and copy the
  // queue.
  return {out.begin(), out.end()};
}

TEST(KeyDecode, Table) {
  struct Case {
    const char* what;
    std::vector<Input> in;
    // An extended key takes two entries, 0 and then its scan code, so Alt+x is {0, 45}; dropped
    // input adds none.
    std::vector<int> codes;
  } cases[] = {
      {"letter", {U'a'}, {97}},
      {"accented letter as CP437", {U'é'}, {130}},
      {"block as CP437", {U'▓'}, {0xB2}},
      {"no-break space", {U'\u00A0'}, {255}},
      {"euro is not a PC key", {U'€', U'x'}, {120}},
      {"emoji is not a PC key", {U'\U0001F600'}, {}},
      {"control glyph typed is no key", {U'☺'}, {}},
      {"Enter", {U'\r'}, {13}},
      {"keypad Enter", {TermKey::Enter}, {13}},
      {"Ctrl-J", {U'\n'}, {10}},
      {"Tab", {U'\t'}, {9}},
      {"Backspace as DEL", {U'\x7f'}, {8}},
      {"Backspace as Ctrl-H", {U'\b'}, {8}},
      {"Backspace as named key", {TermKey::Backspace}, {8}},
      {"Ctrl-A", {U'\x01'}, {1}},
      {"Ctrl-Z", {U'\x1a'}, {26}},
      {"lone Esc", {U'\x1b'}, {27}},
      {"Esc Esc", {U'\x1b', U'\x1b'}, {27, 27}},
      {"Alt+x", {U'\x1b', U'x'}, {0, 45}},
      {"Alt+Shift+Q", {U'\x1b', U'Q'}, {0, 16}},
      {"Alt+a, Alt+m, Alt+p", {U'\x1b', U'a', U'\x1b', U'm', U'\x1b', U'p'}, {0, 30, 0, 50, 0, 25}},
      {"Esc then digit", {U'\x1b', U'1'}, {27, 49}},
      {"Esc then Enter", {U'\x1b', U'\r'}, {27, 13}},
      {"Esc then F1", {U'\x1b', TermKey::F1}, {27, 0, 59}},
      {"modified key sequence is dropped", {U'\x1b', U'[', U'1', U'5', U';', U'2', U'~', U'a'}, {97}},
      {"Ctrl+Up is dropped", {U'\x1b', U'[', U'1', U';', U'5', U'A'}, {}},
      {"unknown sequence is dropped", {U'\x1b', U'[', U'9', U'9', U'~', U'\x1b', U'O', U'z', U'b'}, {98}},
      {"VT Home and End", {U'\x1b', U'[', U'1', U'~', U'\x1b', U'[', U'4', U'~'}, {0, 71, 0, 79}},
      {"rxvt Home and End", {U'\x1b', U'[', U'7', U'~', U'\x1b', U'[', U'8', U'~'}, {0, 71, 0, 79}},
      {"VT Ins Del PgUp PgDn", {U'\x1b', U'[', U'2', U'~', U'\x1b', U'[', U'3', U'~', U'\x1b', U'[', U'5', U'~', U'\x1b', U'[', U'6', U'~'}, {0, 82, 0, 83, 0, 73, 0, 81}},
      {"VT F5 and F12", {U'\x1b', U'[', U'1', U'5', U'~', U'\x1b', U'[', U'2', U'4', U'~'}, {0, 63, 0, 134}},
      {"normal-mode Up", {U'\x1b', U'[', U'A'}, {0, 72}},
      {"application-mode Left and F4", {U'\x1b', U'O', U'D', U'\x1b', U'O', U'S'}, {0, 75, 0, 62}},
      {"Esc [ then a control key", {U'\x1b', U'[', U'\r'}, {13}},
      {"Alt+O alone", {U'\x1b', U'O'}, {0, 24}},
      {"F1", {TermKey::F1}, {0, 59}},
      {"F10", {TermKey::F10}, {0, 68}},
      {"F11", {TermKey::F11}, {0, 133}},
      {"F12", {TermKey::F12}, {0, 134}},
      {"Home", {TermKey::Home}, {0, 71}},
      {"Up", {TermKey::Up}, {0, 72}},
      {"PgUp", {TermKey::PgUp}, {0, 73}},
      {"Left", {TermKey::Left}, {0, 75}},
      {"Right", {TermKey::Right}, {0, 77}},
      {"End", {TermKey::End}, {0, 79}},
      {"Down", {TermKey::Down}, {0, 80}},
      {"PgDn", {TermKey::PgDn}, {0, 81}},
      {"Ins", {TermKey::Ins}, {0, 82}},
      {"Del", {TermKey::Del}, {0, 83}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.in), c.codes) << c.what;
}

TEST(KeyDecode, EveryLetterHasItsScanCode) {
  const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  // The code of each row's leftmost letter; the rest count up from it, so 'x', second in its row,
  // is 44 + 1 = 45.
  int first[] = {16, 30, 44};
  for (int r = 0; r < 3; ++r)
    for (int i = 0; rows[r][i]; ++i) EXPECT_EQ(dos::letter_scan_code(static_cast<char32_t>(rows[r][i])), first[r] + i) << rows[r][i];
}

// An Esc held back for an Alt key is not lost when input pauses after it.
TEST(KeyDecode, PendingEscComesOutWhenInputPauses) {
  dos::KeyDecoder d;
  std::deque<int> out;
  d.feed_char(U'\x1b', out);
  // Nothing may come out yet: the next character could make this Esc an Alt key.
  EXPECT_TRUE(out.empty());
  d.idle(out);
  EXPECT_EQ(std::vector<int>(out.begin(), out.end()), std::vector<int>{27});
  // After the pause the Esc is spent, so this is a plain 120 and not Alt+x. The queue was not
  // emptied, so 27 still stands before it.
  d.feed_char(U'x', out);
  // The outer parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(std::vector<int>(out.begin(), out.end()), (std::vector<int>{27, 120}));
}

}  // namespace
