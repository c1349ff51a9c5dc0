// Expected sleeves, built item by item from the layouts' written design
// (never from the code under test), and small helpers for real files.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/tree.h"  // relative: the benchmarks include this file too

namespace expect {

inline std::string rep(char c, int n) { return std::string(static_cast<size_t>(n), c); }
inline const std::string ESC = "\x1b";

// What the stream delivers for what a layout wrote: a CR before every LF.
inline std::string delivered(const std::string& written) {
  std::string out;
  for (char c : written) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

inline std::string printf_d(const char* fmt, long v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

// rows: the catalogue, 200 entries (empty beyond the filled ones).
inline std::string three_inch(const std::string& title, const std::vector<std::string>& rows,
                              long f_counter, long free_space) {
  const std::string right = ESC + "&a80C" + ".          |\r\n";
  const std::string front = "       |          . ";
  std::string s = ESC + "(s16.67H" + ESC + "&l12D";
  s += rep(' ', 8) + rep('_', 83) + "\n\r\r\n";
  s += front + ESC + "(s3B" + title + ESC + "(s0B" + right;
  s += ESC + "(s6V" + "       |          ." + " Files on this disk: " + printf_d("%9ld", f_counter - 1) +
       ESC + "&a60C" + "Bytes free: " + printf_d("%7ld", free_space) + right;
  for (int i = 0; i < 42; ++i) s += front + rows[i] + ESC + "&a49C" + "|" + rows[i + 42] + right;
  std::string fold = rep(' ', 8) + rep('_', 10);
  for (int i = 0; i < 31; ++i) fold += ". ";
  fold += "." + rep('_', 10) + "   EXTRA FILES (IF ANY) LISTED BELOW\n\r\n";
  s += fold;
  for (int i = 0; i < 44; ++i) {
    s += rep(' ', 18) + "|" + ESC + "&a34C" + rows[84 + i] + ESC + "&a80C" + "|";
    if (!rows[128 + i].empty()) s += ESC + "&a85C" + "| " + rows[128 + i] + " |";
    s += "\r\n";
  }
  s += rep(' ', 19) + rep('_', 61) + "\r\n\n";
  s += rep(' ', 29) + "CUT ON SOLID LINES, FOLD BACK ON DOTTED LINES." + "\r\n";
  s += rep(' ', 38) + "TAPE OR GLUE FLAPS TO BACK." + "\r\n\n";
  s += rep(' ', 13) + "CUT OUT EXTRA FILES ON RIGHT (IF ANY) AND SLIP INSIDE SLEEVE WITH DISKETTE.";
  s += ESC + "E";
  return delivered(s);
}

inline std::string five_inch(const std::string& title, const std::vector<std::string>& rows,
                             long f_counter, long free_space) {
  const std::string right = ESC + "&a111C" + ".          |\r\n";
  const std::string front = "       |          .";
  std::string s = ESC + "(s16.67H" + ESC + "&l12D";
  s += rep(' ', 8) + rep('_', 114) + "\n\r\n\r";
  s += front + ESC + "&a32C" + ESC + "(s3B" + title + ESC + "(s0B" + right;
  s += ESC + "(s6V" + front + ESC + "&a31C" + " Files on this disk: " + printf_d("%9ld", f_counter - 1) +
       ESC + "&a76C" + "Bytes free: " + printf_d("%7ld", free_space) + right;
  for (int i = 0; i < 44; ++i)
    s += front + ESC + "&a32C" + rows[i] + ESC + "&a66C" + rows[i + 44] + right;
  std::string fold = rep(' ', 8) + rep('_', 10);
  for (int i = 0; i < 47; ++i) fold += ". ";
  fold += rep('_', 10) + "\n\r\n";
  s += fold;
  for (int i = 0; i < 54; ++i)
    s += rep(' ', 18) + "|" + ESC + "&a32C" + rows[88 + i] + ESC + "&a66C" + rows[142 + i] + ESC +
         "&a111C" + "|\r\n";
  s += rep(' ', 19) + rep('_', 92) + "\r\n\n";
  s += rep(' ', 46) + "CUT ON SOLID LINES, FOLD BACK ON DOTTED LINES." + "\r\n";
  s += rep(' ', 55) + "TAPE OR GLUE FLAPS TO BACK.";
  s += ESC + "E";
  return delivered(s);
}

// A file row as the catalogue lays it out: name right-aligned in 12, date
// in 8, size in 7, single blanks between.
inline std::string file_row(const std::string& name, const std::string& date, long size) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%12s %8s %7ld", name.c_str(), date.c_str(), size);
  return buf;
}

// A catalogue of n rows with no directory but the root: the header, then
// files F0001.DAT on, each a 29-character row dated 03-14-94.
inline std::vector<std::string> numbered_files(int n) {
  std::vector<std::string> rows(200);
  rows[0] = "[ROOT DIRECTORY]";
  for (int i = 1; i < n; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%04d.DAT", i);
    rows[i] = file_row(name, "03-14-94", i * 37L);
  }
  return rows;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// A fresh directory, removed at the end.
using TempDir = fjtest::Tree;

inline size_t count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

}  // namespace expect
