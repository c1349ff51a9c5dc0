// Short names, code page 437 and the DOS rules for file names.
#include "platform/shortname.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace dos {

namespace {

// Code page 437, bytes 0x80 to 0xFF.
const uint16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Small letters of the code page and their capitals.
const unsigned char kCapitals[][2] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
    {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},
};

// Upper case of a code point, for the scripts code page 437 draws from.
uint32_t unicode_upper(uint32_t cp) {
  if (cp >= 'a' && cp <= 'z') return cp - 32;
  if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 32;
  if (cp >= 0x3B1 && cp <= 0x3C9 && cp != 0x3C2) return cp - 32;
  return cp;
}

// Characters that no DOS file name may hold (besides controls and blanks).
bool forbidden(unsigned char c) {
  return c < 0x20 || c == 0x7F || std::strchr("\"*+,/:;<=>?[\\]| .", c) != nullptr;
}

// Next code point of UTF-8 text; a malformed byte gives 0xFFFFFFFF.
uint32_t next_code_point(std::string_view s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : -1;
  if (extra < 0 || c >= 0xF8) return 0xFFFFFFFF;
  uint32_t cp = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFFFFFF;
    cp = cp << 6 | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}

// What a host name gives towards its short name.
struct Form {
  bool direct = false;  // an 8.3 name once upper-cased
  ShortName name{};     // that name, when direct
  std::string basis;    // the name part for a tail: no blanks, no dots
  std::string ext;      // the first 3 characters of the last extension
  std::string chars;    // the whole name in code page 437, upper case
};

void analyse(std::string_view host, Form& f) {
  std::string& chars = f.chars;
  chars.clear();
  bool lossy = false;
  for (size_t i = 0; i < host.size();) {
    uint32_t cp = next_code_point(host, i);
    unsigned char c;
    if (cp < 0x80) {
      c = static_cast<unsigned char>(unicode_upper(cp));
    } else if (unsigned char up = cp437_from_unicode(unicode_upper(cp)); up) {
      c = up;
    } else if (unsigned char low = cp437_from_unicode(cp); low) {
      c = low;
    } else {
      c = '_';
      lossy = true;
    }
    if (c == ' ') {
      lossy = true;
      continue;
    }
    if (c != '.' && forbidden(c)) {
      c = '_';
      lossy = true;
    }
    chars.push_back(static_cast<char>(c));
  }
  size_t first_dot = chars.find('.');
  size_t last_dot = chars.rfind('.');
  size_t start = chars.find_first_not_of('.');
  if (start == std::string::npos) start = chars.size();

  f.direct = false;
  if (!lossy && start == 0) {
    size_t len = chars.size();
    bool ok = first_dot == std::string::npos ? len >= 1 && len <= 8
                                             : first_dot == last_dot && first_dot >= 1 && first_dot <= 8 &&
                                                   len - first_dot - 1 >= 1 && len - first_dot - 1 <= 3;
    if (ok) {
      f.direct = true;
      std::memcpy(f.name.data(), chars.data(), len);
      f.name[len] = 0;
    }
  }
  f.basis.clear();
  f.ext.clear();
  size_t end = last_dot != std::string::npos && last_dot >= start ? last_dot : chars.size();
  for (size_t i = start; i < end; ++i)
    if (chars[i] != '.') f.basis.push_back(chars[i]);
  if (end < chars.size()) f.ext = chars.substr(end + 1, 3);
  if (f.basis.empty()) f.basis = "_";
}

ShortName tailed(const Form& f, unsigned n) {
  std::string digits = std::to_string(n);
  size_t keep = std::min(f.basis.size(), digits.size() < 7 ? 7 - digits.size() : 0);
  std::string s = f.basis.substr(0, keep);
  s += '~';
  s += digits;
  if (!f.ext.empty()) s += '.' + f.ext;
  ShortName out{};
  std::memcpy(out.data(), s.data(), std::min<size_t>(s.size(), 12));
  return out;
}

}  // namespace

unsigned char cp437_from_unicode(uint32_t cp) {
  if (cp < 0x80) return static_cast<unsigned char>(cp);
  for (int i = 0; i < 128; ++i)
    if (kHigh[i] == cp) return static_cast<unsigned char>(0x80 + i);
  return 0;
}

uint32_t unicode_from_cp437(unsigned char c) { return c < 0x80 ? c : kHigh[c - 0x80]; }

std::string utf8_from_cp437(std::string_view text) {
  std::string out;
  for (char ch : text) {
    uint32_t cp = unicode_from_cp437(static_cast<unsigned char>(ch));
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | cp >> 12);
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

unsigned char dos_upper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  for (const auto& pair : kCapitals)
    if (pair[0] == c) return pair[1];
  return c;
}

bool same_dos_name(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (dos_upper(static_cast<unsigned char>(*a)) != dos_upper(static_cast<unsigned char>(*b))) return false;
    if (!*a) return true;
  }
}

void assign_short_names(const std::vector<std::string_view>& host, std::vector<ShortName>& out) {
  size_t n = host.size();
  out.assign(n, ShortName{});
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return host[a] < host[b]; });

  // Upper-cased 8.3 names first; of two that are equal, the first in byte
  // order keeps it.
  Form f;
  std::vector<size_t> pending;  // names that need a tail
  std::vector<size_t> direct;
  for (size_t i : order) {
    analyse(host[i], f);
    if (f.direct) {
      out[i] = f.name;
      direct.push_back(i);
    } else {
      pending.push_back(i);
    }
  }
  std::stable_sort(direct.begin(), direct.end(),
                   [&](size_t a, size_t b) { return std::strcmp(out[a].data(), out[b].data()) < 0; });
  for (size_t k = 1; k < direct.size(); ++k)
    if (std::strcmp(out[direct[k - 1]].data(), out[direct[k]].data()) == 0) pending.push_back(direct[k]);
  if (pending.empty()) return;

  std::sort(pending.begin(), pending.end(), [&](size_t a, size_t b) { return host[a] < host[b]; });
  std::unordered_set<std::string> taken;
  for (size_t i : direct) taken.insert(out[i].data());
  std::unordered_map<std::string, unsigned> next;  // per basis and extension
  for (size_t i : pending) {
    analyse(host[i], f);
    unsigned& k = next[f.basis.substr(0, 6) + '.' + f.ext];
    ShortName s;
    do s = tailed(f, ++k);
    while (!taken.insert(s.data()).second);
    out[i] = s;
  }
}

bool dos_file_name(std::string_view typed, ShortName& out) {
  std::string name, ext;
  bool in_ext = false;
  for (char ch : typed) {
    unsigned char c = dos_upper(static_cast<unsigned char>(ch));
    if (c == '.') {
      if (in_ext) return false;
      in_ext = true;
      continue;
    }
    if (forbidden(c)) return false;
    (in_ext ? ext : name) += static_cast<char>(c);
  }
  if (name.empty()) return false;
  name.resize(std::min<size_t>(name.size(), 8));
  ext.resize(std::min<size_t>(ext.size(), 3));
  static const char* const kDevices[] = {"CON",  "AUX",  "PRN",  "NUL",  "COM1", "COM2",
                                         "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
  for (const char* d : kDevices)
    if (name == d) return false;
  std::string s = ext.empty() ? name : name + '.' + ext;
  out = ShortName{};
  std::memcpy(out.data(), s.data(), s.size());
  return true;
}

}  // namespace dos
