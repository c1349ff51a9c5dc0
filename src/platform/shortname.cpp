// Short names, DOS upper case and the DOS rules for file names.
#include "platform/shortname.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "platform/cp437.h"

namespace dos {

namespace {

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
    } else if (int up = unicode_to_cp437(unicode_upper(cp)); up >= 0) {
      c = static_cast<unsigned char>(up);
    } else if (int low = unicode_to_cp437(cp); low >= 0) {
      c = static_cast<unsigned char>(low);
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
  if (f.basis.empty()) f.basis.push_back('_');
}

ShortName tailed(const Form& f, unsigned n) {
  std::string digits = std::to_string(n);
  size_t keep = std::min(f.basis.size(), digits.size() < 7 ? 7 - digits.size() : 0);
  std::string s = f.basis.substr(0, keep);
  s += '~';
  s += digits;
  if (!f.ext.empty()) {
    s += '.';
    s += f.ext;
  }
  ShortName out{};
  std::memcpy(out.data(), s.data(), std::min<size_t>(s.size(), 12));
  return out;
}

}  // namespace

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
  std::string s = name;
  if (!ext.empty()) {
    s += '.';
    s += ext;
  }
  out = ShortName{};
  std::memcpy(out.data(), s.data(), s.size());
  return true;
}

}  // namespace dos
