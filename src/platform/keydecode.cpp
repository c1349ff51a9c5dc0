// Key decoding: terminal input to DOS key codes.
#include "platform/keydecode.h"

#include "platform/cp437.h"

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
  if (esc_pending_) {
    esc_pending_ = false;
    // Esc straight followed by a letter is how terminals send Alt+letter.
    if (int scan = letter_scan_code(c)) {
      out.insert(out.end(), {0, scan});
      return;
    }
    out.push_back(27);
  }
  if (c == 27) {
    esc_pending_ = true;
    return;
  }
  if (c == 127) {  // the Backspace key of most terminals
    out.push_back(8);
    return;
  }
  if (c < 32) {
    out.push_back(static_cast<int>(c));
    return;
  }
  int code = unicode_to_cp437(c);
  if (code >= 0) out.push_back(code);  // a character the PC lacks is no key
}

void KeyDecoder::feed_key(TermKey k, std::deque<int>& out) {
  idle(out);
  static constexpr int kScan[] = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 133, 134,
                                  71, 72, 73, 75, 77, 79, 80, 81, 82, 83};
  switch (k) {
    case TermKey::Backspace:
      out.push_back(8);
      return;
    case TermKey::Enter:
      out.push_back(13);
      return;
    default:
      out.insert(out.end(), {0, kScan[static_cast<int>(k)]});
  }
}

void KeyDecoder::idle(std::deque<int>& out) {
  if (!esc_pending_) return;
  esc_pending_ = false;
  out.push_back(27);
}

}  // namespace dos
