// What the MFS and HFS fuzz targets check of a volume: the label in code
// page 437 with no control byte, no serial, a sound free-space record, no
// file to be created; and over a bounded walk of the whole tree, names
// that DOS could show (8.3, no control byte, nothing that makes them a
// path) and long names of well-formed UTF-8, no longer than the file
// system allows.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "platform/drive/volume.h"

namespace maccheck {

// UTF-8 with no NUL, no surrogate, nothing past U+10FFFF, no overlong
// form, of at most `most` characters.
inline bool well_formed(const std::string& s, size_t most) {
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); chars++) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (c == 0 || extra < 0 || i + size_t(extra) >= s.size()) return false;
    char32_t u = c & (0x7F >> extra);
    for (int k = 1; k <= extra; k++) {
      unsigned char n = static_cast<unsigned char>(s[i + size_t(k)]);
      if ((n & 0xC0) != 0x80) return false;
      u = u << 6 | (n & 0x3F);
    }
    static constexpr char32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
    if (u < kLeast[extra] || u > 0x10FFFF || (u >= 0xD800 && u < 0xE000)) return false;
    i += size_t(extra) + 1;
  }
  return chars <= most;
}

inline void walk(dos::Volume& v, dos::DirPath& at, int& budget, size_t longest) {
  std::vector<dos::DirEntry> es;
  if (--budget < 0 || !v.list(at, es)) return;
  for (const dos::DirEntry& e : es) {
    size_t n = strnlen(e.name, sizeof e.name);
    if (n == 0 || n == sizeof e.name) __builtin_trap();
    int dots = 0;
    for (size_t i = 0; i < n; i++) {
      unsigned char c = static_cast<unsigned char>(e.name[i]);
      if (c < 0x20 || strchr("\\/:*?", c)) __builtin_trap();
      dots += c == '.';
    }
    if (dots > 1 || e.name[0] == '.') __builtin_trap();
    if (!well_formed(e.long_name, longest)) __builtin_trap();
    if (!e.dated && (e.fdate || e.ftime)) __builtin_trap();
  }
  for (const dos::DirEntry& e : es) {
    if (!(e.attrib & dos::FA_DIREC)) continue;
    at.push_back(e.name);
    walk(v, at, budget, longest);
    at.pop_back();
  }
}

// The checks on a volume whose names are at most longest characters.
inline void check(dos::Volume& v, size_t longest) {
  std::string label = v.label();
  if (label.size() > 27) __builtin_trap();
  for (unsigned char c : label)
    if (c < 0x20) __builtin_trap();
  if (!label.empty() && label.back() == ' ') __builtin_trap();
  if (!v.serial().empty()) __builtin_trap();
  dos::dfree df;
  if (v.free_space(df)) {
    if (df.df_avail > df.df_total || df.df_bsec != 512 || df.df_sclus == 0 || df.df_sclus > 64) __builtin_trap();
  }
  if (v.create_file({}, "X") != nullptr) __builtin_trap();
  int budget = 64;
  dos::DirPath root;
  walk(v, root, budget, longest);
  v.refresh();
  budget = 4;
  walk(v, root, budget, longest);
}

}  // namespace maccheck
