// What every file system's fuzz target checks of a volume its probe opened:
// a label in code page 437 without control bytes, a serial of its file
// system's length, a free-space record the program can multiply out, no
// file to be created; and, over a walk of the whole tree within a budget of
// listings (and again after a refresh), names DOS can show (8.3, distinct
// in their directory, no control byte, none that makes them a path), long
// names of well-formed UTF-8 without a NUL, no longer than the file system
// allows, and no date where the file system keeps none. Each target adds
// what its own file system promises.
#pragma once
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "platform/drive/volume.h"

namespace fuzzcheck {

struct Limits {
  size_t label = 11;       // bytes
  size_t serial = 0;       // bytes; 0: the file system has none
  size_t long_name = 255;  // characters
  bool dates = true;       // false: the file system keeps none
};

inline void check_entry(const dos::DirEntry& e, const Limits& l) {
  size_t n = strnlen(e.name, sizeof e.name);
  if (n == 0 || n == sizeof e.name || e.name[0] == '.') __builtin_trap();
  const char* dot = strchr(e.name, '.');
  size_t base = dot ? size_t(dot - e.name) : n;
  if (base > 8 || (dot && (strchr(dot + 1, '.') || n - base - 1 > 3))) __builtin_trap();
  for (size_t i = 0; i < n; i++) {
    unsigned char c = static_cast<unsigned char>(e.name[i]);
    if (c < 0x20 || strchr("\\/:*?", c)) __builtin_trap();
  }
  size_t chars = 0;
  for (size_t i = 0; i < e.long_name.size(); chars++) {
    char32_t u = dos::next_utf8(e.long_name, i);
    if (u == dos::kNotUtf8 || u == 0) __builtin_trap();
  }
  if (chars > l.long_name) __builtin_trap();
  if ((!e.dated && (e.fdate || e.ftime)) || (!l.dates && e.dated)) __builtin_trap();
}

inline void walk_checked(dos::Volume& v, dos::DirPath& at, int& budget, const Limits& l) {
  std::vector<dos::DirEntry> es;
  if (--budget < 0 || !v.list(at, es)) return;
  std::set<std::string> seen;
  for (const dos::DirEntry& e : es) {
    if (!strcmp(e.name, ".") || !strcmp(e.name, "..")) continue;  // a FAT subdirectory's own
    check_entry(e, l);
    if (!seen.insert(e.name).second) __builtin_trap();
  }
  for (const dos::DirEntry& e : es) {
    if (!(e.attrib & dos::FA_DIREC) || e.name[0] == '.') continue;
    at.push_back(e.name);
    walk_checked(v, at, budget, l);
    at.pop_back();
  }
}

inline void check_volume(dos::Volume& v, const Limits& l) {
  std::string label = v.label();
  if (label.size() > l.label) __builtin_trap();
  for (unsigned char c : label)
    if (c < 0x20) __builtin_trap();
  if (v.serial().size() > l.serial) __builtin_trap();
  dos::dfree df;
  if (v.free_space(df) && (df.df_avail > df.df_total || uint32_t(df.df_bsec) * df.df_sclus > 65535)) __builtin_trap();
  if (v.create_file({}, "X") != nullptr) __builtin_trap();
  int budget = 64;
  dos::DirPath root;
  walk_checked(v, root, budget, l);
  v.refresh();
  budget = 8;
  walk_checked(v, root, budget, l);
}

}  // namespace fuzzcheck
