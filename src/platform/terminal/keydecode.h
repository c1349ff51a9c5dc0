// Terminal keys to DOS key codes. The terminal backend turns what the
// terminal sends into characters and named keys; the decoder turns those
// into the codes a PC keyboard gives: a character's CP437 code, or 0 and a
// scan code for function, cursor and Alt keys.
#pragma once
#include <deque>

namespace dos {

// Keys that give 0 and a scan code come first, Backspace and Enter last.
enum class TermKey {
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del,
  Backspace, Enter,
};

class KeyDecoder {
 public:
  // A typed character (Unicode); Esc is 27, control keys their code.
  void feed_char(char32_t c, std::deque<int>& out);
  // A key the terminal named.
  void feed_key(TermKey k, std::deque<int>& out);
  // Nothing more has arrived: an Esc held back is a lone Esc after all.
  void idle(std::deque<int>& out);

 private:
  // After Esc: a letter makes an Alt key; "[" or "O" begins a key sequence
  // the terminal description did not name. The usual VT and xterm ones are
  // decoded here; any other is dropped whole rather than typed as text.
  enum class State { Plain, Esc, Csi, Ss3 } state_ = State::Plain;
  char params_[16] = {};
  int nparams_ = 0;
  void end_csi(char32_t final, std::deque<int>& out);
  void end_ss3(char32_t final, std::deque<int>& out);
};

// The DOS scan code of a letter's key (Alt+letter), or 0 for a non-letter.
int letter_scan_code(char32_t c);

}  // namespace dos
