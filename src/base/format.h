// printf-style formatting into a fixed buffer, for the console's cprintf and
// printf: the length of what was kept (a "%c" of 0 counts as a byte).
// Inline: there is no format.cpp.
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

// Formats, then hands what was kept to put(text, len); the length, or the
// formatter's negative answer (and nothing put).
template <class Put>
int vformat_to(const char* format, va_list ap, Put put) {
  char buf[kFormatSize];
  int len = vformat(buf, format, ap);
  if (len >= 0) put(buf, len);
  return len;
}

}  // namespace dos
