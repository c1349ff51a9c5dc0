// The byte streams of both sleeves, built here line by line from their
// layouts so the renderer can be checked against a known catalogue.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace sleeve_bytes {

inline std::string rep(char c, int n) { return std::string(n, c); }

inline std::string fmt(const char* f, long v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

// What the printer receives: a CR goes out before every LF.
inline std::string wire(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// rows: the catalogue, 200 rows, empty ones included.
inline std::string three_inch(const std::string& title, const std::vector<std::string>& rows,
                              int f_counter, int32_t free_space) {
  const std::string right = "\x1b&a80C.          |\r\n";
  const std::string left20 = "       |          . ", left19 = "       |          .";
  std::string s = "\x1b(s16.67H\x1b&l12D";
  s += rep(' ', 8) + rep('_', 83) + "\n\r\r\n";
  s += left20 + "\x1b(s3B" + title + "\x1b(s0B" + right;
  s += "\x1b(s6V" + left19 + fmt(" Files on this disk: %9ld", f_counter - 1) + "\x1b&a60C" +
       fmt("Bytes free: %7ld", free_space) + right;
  for (int i = 0; i < 42; ++i) s += left20 + rows[i] + "\x1b&a49C|" + rows[i + 42] + right;
  s += rep(' ', 8) + rep('_', 10);
  for (int i = 0; i < 31; ++i) s += ". ";
  s += "." + rep('_', 10) + "   EXTRA FILES (IF ANY) LISTED BELOW\n\r\n";
  for (int i = 0; i < 44; ++i) {
    s += rep(' ', 18) + "|\x1b&a34C" + rows[84 + i] + "\x1b&a80C|";
    if (!rows[128 + i].empty()) s += "\x1b&a85C| " + rows[128 + i] + " |";
    s += "\r\n";
  }
  s += rep(' ', 19) + rep('_', 61) + "\r\n\n";
  s += rep(' ', 29) + "CUT ON SOLID LINES, FOLD BACK ON DOTTED LINES.\r\n";
  s += rep(' ', 38) + "TAPE OR GLUE FLAPS TO BACK.\r\n\n";
  s += rep(' ', 13) + "CUT OUT EXTRA FILES ON RIGHT (IF ANY) AND SLIP INSIDE SLEEVE WITH DISKETTE.";
  s += "\x1b" "E";
  return wire(s);
}

inline std::string five_inch(const std::string& title, const std::vector<std::string>& rows,
                             int f_counter, int32_t free_space) {
  const std::string right = "\x1b&a111C.          |\r\n";
  const std::string left19 = "       |          .";
  std::string s = "\x1b(s16.67H\x1b&l12D";
  s += rep(' ', 8) + rep('_', 114) + "\n\r\n\r";
  s += left19 + "\x1b&a32C\x1b(s3B" + title + "\x1b(s0B" + right;
  s += "\x1b(s6V" + left19 + "\x1b&a31C" + fmt(" Files on this disk: %9ld", f_counter - 1) +
       "\x1b&a76C" + fmt("Bytes free: %7ld", free_space) + right;
  for (int i = 0; i < 44; ++i)
    s += left19 + "\x1b&a32C" + rows[i] + "\x1b&a66C" + rows[i + 44] + right;
  s += rep(' ', 8) + rep('_', 10);
  for (int i = 0; i < 47; ++i) s += ". ";
  s += rep('_', 10) + "\n\r\n";
  for (int i = 0; i < 54; ++i)
    s += rep(' ', 18) + "|\x1b&a32C" + rows[88 + i] + "\x1b&a66C" + rows[142 + i] +
         "\x1b&a111C|\r\n";
  s += rep(' ', 19) + rep('_', 92) + "\r\n\n";
  s += rep(' ', 46) + "CUT ON SOLID LINES, FOLD BACK ON DOTTED LINES.\r\n";
  s += rep(' ', 55) + "TAPE OR GLUE FLAPS TO BACK.";
  s += "\x1b" "E";
  return wire(s);
}

// A catalogue of n rows: the root header, then files F0001.DAT on, each a
// 29-character row (name right-aligned in 12, date, size in 7).
inline std::vector<std::string> catalogue(int n) {
  std::vector<std::string> rows(200);
  rows[0] = "[ROOT DIRECTORY]";
  for (int i = 1; i < n; ++i) {
    char name[16], buf[64];
    std::snprintf(name, sizeof name, "F%04d.DAT", i);
    std::snprintf(buf, sizeof buf, "%12s %8s %7d", name, "03-14-94", i * 37);
    rows[i] = buf;
  }
  return rows;
}

}  // namespace sleeve_bytes
