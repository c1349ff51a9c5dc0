// What the fuzz targets of file systems that keep no dates check of a
// volume: names DOS can show (8.3, no control byte, none that is a path),
// long names of well-formed UTF-8, a label in code page 437 without control
// bytes, a free space the program can multiply out; and a walk of the whole
// tree within a budget of listings.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "platform/drive/volume.h"

namespace fuzzcheck {

inline void check_name(const dos::DirEntry& e) {
  size_t n = strnlen(e.name, sizeof e.name);
  if (n == 0 || n == sizeof e.name) __builtin_trap();
  int dots = 0;
  for (size_t i = 0; i < n; i++) {
    unsigned char c = static_cast<unsigned char>(e.name[i]);
    if (c < 0x20 || strchr("\\/:*?", c)) __builtin_trap();
    dots += c == '.';
  }
  if (dots > 1 || e.name[0] == '.') __builtin_trap();
  for (size_t i = 0; i < e.long_name.size();)
    if (dos::next_utf8(e.long_name, i) == dos::kNotUtf8) __builtin_trap();
  if (e.dated || e.fdate || e.ftime) __builtin_trap();
}

inline void walk_checked(dos::Volume& v, dos::DirPath& at, int& budget) {
  std::vector<dos::DirEntry> es;
  if (--budget < 0 || !v.list(at, es)) return;
  for (const dos::DirEntry& e : es) check_name(e);
  for (const dos::DirEntry& e : es) {
    if (!(e.attrib & dos::FA_DIREC)) continue;
    at.push_back(e.name);
    walk_checked(v, at, budget);
    at.pop_back();
  }
}

inline void check_volume(dos::Volume& v, size_t longest_label) {
  std::string label = v.label();
  if (label.size() > longest_label) __builtin_trap();
  for (unsigned char c : label)
    if (c < 0x20) __builtin_trap();
  if (!v.serial().empty()) __builtin_trap();
  dos::dfree df;
  if (v.free_space(df) && (uint32_t(df.df_bsec) * df.df_sclus > 65535 || df.df_avail > df.df_total)) __builtin_trap();
  int budget = 64;
  dos::DirPath root;
  walk_checked(v, root, budget);
  v.refresh();
  budget = 8;
  walk_checked(v, root, budget);
}

}  // namespace fuzzcheck
