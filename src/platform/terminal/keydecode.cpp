// Key decoding: terminal input to DOS key codes.
#include "platform/terminal/keydecode.h"

#include <iterator>

#include "base/cp437.h"
#include "base/keys.h"

namespace dos {

int letter_scan_code(char32_t c) {
  // The letter keys' rows on a PC keyboard: Q-P from 16, A-L from 30, Z-M from 44.
  static constexpr int kScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (c >= 'a' && c <= 'z') return kScan[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kScan[c - 'A'];
  return 0;
}

void KeyDecoder::feed_char(char32_t c, std::deque<int>& out) {
  switch (state_) {
    case State::Csi:
      if (c >= 0x40 && c <= 0x7E) {  // its final byte
        state_ = State::Plain;
        end_csi(c, out);
        return;
      }
      if (c >= 0x20 && c < 0x40) {
        if (nparams_ < static_cast<int>(sizeof params_) - 1) params_[nparams_++] = static_cast<char>(c);
        return;
      }
      state_ = State::Plain;  // not a sequence after all
      break;
    case State::Ss3:
      state_ = State::Plain;
      if (c >= 0x20 && c <= 0x7E) {
        end_ss3(c, out);
        return;
      }
      break;
    case State::Esc:
      state_ = State::Plain;
      if (c == '[') {
        state_ = State::Csi;
        nparams_ = 0;
        return;
      }
      if (c == 'O') {
        state_ = State::Ss3;
        return;
      }
      // Esc straight followed by a letter is how terminals send Alt+letter.
      if (int scan = letter_scan_code(c)) {
        out.insert(out.end(), {kExtendedKey, scan});
        return;
      }
      out.push_back(kEsc);
      break;
    case State::Plain:
      break;
  }
  if (c == kEsc) {
    state_ = State::Esc;
    return;
  }
  if (c == 127) {  // the Backspace key of most terminals
    out.push_back(kBackspace);
    return;
  }
  if (c < 32) {
    out.push_back(static_cast<int>(c));
    return;
  }
  int code = unicode_to_cp437(c);
  if (code >= 0) out.push_back(code);  // a character the PC lacks is no key
}

// "Esc [ n ~" and "Esc [ A".."Esc [ H"; a key with modifiers ("1;5A") is
// another key on a PC and is dropped.
void KeyDecoder::end_csi(char32_t final, std::deque<int>& out) {
  params_[nparams_] = 0;
  int n = 0;
  for (int i = 0; i < nparams_; ++i) {
    if (params_[i] < '0' || params_[i] > '9') return;
    n = n * 10 + (params_[i] - '0');
  }
  if (final == '~') {
    struct Tilde {
      int n;
      TermKey key;
    } static constexpr kTilde[] = {
        {1, TermKey::Home}, {2, TermKey::Ins}, {3, TermKey::Del}, {4, TermKey::End},
        {5, TermKey::PgUp}, {6, TermKey::PgDn}, {7, TermKey::Home}, {8, TermKey::End},
        {11, TermKey::F1}, {12, TermKey::F2}, {13, TermKey::F3}, {14, TermKey::F4},
        {15, TermKey::F5}, {17, TermKey::F6}, {18, TermKey::F7}, {19, TermKey::F8},
        {20, TermKey::F9}, {21, TermKey::F10}, {23, TermKey::F11}, {24, TermKey::F12},
    };
    for (const auto& t : kTilde)
      if (t.n == n) feed_key(t.key, out);
    return;
  }
  if (nparams_ == 0 || n == 1) end_ss3(final, out);
}

// "Esc O A" and the like: cursor keys in application mode, F1-F4.
void KeyDecoder::end_ss3(char32_t final, std::deque<int>& out) {
  switch (final) {
    case 'A': feed_key(TermKey::Up, out); return;
    case 'B': feed_key(TermKey::Down, out); return;
    case 'C': feed_key(TermKey::Right, out); return;
    case 'D': feed_key(TermKey::Left, out); return;
    case 'H': feed_key(TermKey::Home, out); return;
    case 'F': feed_key(TermKey::End, out); return;
    case 'P': feed_key(TermKey::F1, out); return;
    case 'Q': feed_key(TermKey::F2, out); return;
    case 'R': feed_key(TermKey::F3, out); return;
    case 'S': feed_key(TermKey::F4, out); return;
    default: return;
  }
}

void KeyDecoder::feed_key(TermKey k, std::deque<int>& out) {
  idle(out);
  // The scan codes of F1 to Del, in the order of TermKey.
  static constexpr int kScan[] = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 133, 134,
                                  71, 72, 73, 75, 77, 79, 80, 81, 82, 83};
  static_assert(std::size(kScan) == static_cast<size_t>(TermKey::Backspace));
  static_assert(kScan[static_cast<int>(TermKey::F12)] == 134 && kScan[static_cast<int>(TermKey::Del)] == 83);
  switch (k) {
    case TermKey::Backspace:
      out.push_back(kBackspace);
      return;
    case TermKey::Enter:
      out.push_back(kEnter);
      return;
    default:
      out.insert(out.end(), {kExtendedKey, kScan[static_cast<int>(k)]});
  }
}

void KeyDecoder::idle(std::deque<int>& out) {
  State was = state_;
  state_ = State::Plain;
  if (was == State::Esc) out.push_back(kEsc);
  if (was == State::Ss3) out.insert(out.end(), {kExtendedKey, letter_scan_code('O')});  // Alt+O
}

}  // namespace dos
