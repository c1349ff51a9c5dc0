// printf-style formatting into a fixed buffer, for the console's cprintf and
// printf: the length of what was kept (a "%c" of 0 counts as a byte).
#pragma once
#include <cstdarg>
#include <cstdio>

namespace dos {

constexpr int kFormatSize = 1024;

inline int vformat(char (&buf)[kFormatSize], const char* format, va_list ap) {
  int n = std::vsnprintf(buf, kFormatSize, format, ap);
  if (n < 0) return n;
  return n < kFormatSize ? n : kFormatSize - 1;
}

}  // namespace dos
