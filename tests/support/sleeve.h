// Catalogue rows as the walk lays them out, and the sleeve the program's
// layouts print for a catalogue: what a whole pass of the program must
// deliver. The layouts themselves are held to the fixed sleeves in
// tests/sleeve/expected/.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/rows.h"
#include "dos/stdio.h"
#include "sleeve/five_inch.h"
#include "sleeve/stream.h"
#include "sleeve/three_inch.h"

// Beside this file: the benchmarks include it too, without tests/ to search.
#include "files.h"
#include "tree.h"

namespace fjtest {

// A file row: name right-aligned in 12, date in 8, size in 7, single blanks
// between.
inline std::string file_row(const std::string& name, const std::string& date, long size) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%12s %8s %7ld", name.c_str(), date.c_str(), size);
  return buf;
}

// A catalogue of n rows with no directory but the root: the header, then
// files F0001.DAT on, each a 29-character row dated 03-14-94.
inline std::vector<std::string> numbered_files(int n) {
  std::vector<std::string> rows(kRowCount);
  rows[0] = "[ROOT DIRECTORY]";
  for (int i = 1; i < n && i < kRowCount; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%04d.DAT", i);
    rows[i] = file_row(name, "03-14-94", i * 37L);
  }
  return rows;
}

// Makes rows (200 at most, empty beyond those given) the catalogue.
inline void load_catalogue(const std::vector<std::string>& rows) {
  std::memset(entries, 0, sizeof entries);
  for (size_t i = 0; i < rows.size() && i < size_t(kRowCount); ++i)
    std::snprintf(entries[i], kRowSize, "%s", rows[i].c_str());
}

using Layout = void (*)(const char* title, int32_t f_counter, int32_t free_space);

// Prints the catalogue as it stands with the layout, through port LPT1 into
// a scratch file; the bytes the port delivered.
inline std::string print_sleeve(Layout layout, const std::string& title, int32_t count, int32_t free_space) {
  Tree dir;
  std::string path = dir / "sleeve.prn";
  ::setenv("FLOPPYJACKET_LPT1", path.c_str(), 1);
  prn_choice = dos::fopen("LPT1", "w");
  ::unsetenv("FLOPPYJACKET_LPT1");
  if (!prn_choice) throw std::runtime_error("cannot open " + path);
  layout(title.c_str(), count, free_space);
  int closed = dos::fclose(prn_choice);
  prn_choice = nullptr;
  if (closed != 0) throw std::runtime_error("cannot write " + path);
  return read_file(path);
}

// The sleeve of size '3' or '5' for these rows.
inline std::string sleeve(char size, const std::string& title, const std::vector<std::string>& rows,
                          int32_t count, int32_t free_space) {
  load_catalogue(rows);
  return print_sleeve(size == '3' ? three_inch : five_inch, title, count, free_space);
}

}  // namespace fjtest
