// A name's number places, read by hand: the name is never a format string.
#include "control/numbered.h"

#include <cstring>

namespace {

// The place at name[i] ('%'): its length (0 for none), zero fill and width.
size_t place_at(const char* name, size_t i, bool& zeros, unsigned& width) {
  size_t k = i + 1;
  zeros = name[k] == '0';
  if (zeros) ++k;
  width = 0;
  for (int digits = 0; name[k] >= '0' && name[k] <= '9' && digits < 2; ++k, ++digits)
    width = width * 10 + unsigned(name[k] - '0');
  return name[k] == 'd' ? k + 1 - i : 0;
}

}  // namespace

bool numbered(const char* name) {
  bool zeros;
  unsigned width;
  for (size_t i = 0; name[i]; ++i) {
    if (name[i] != '%') continue;
    if (name[i + 1] == '%') ++i;
    else if (place_at(name, i, zeros, width)) return true;
  }
  return false;
}

std::string numbered_name(const char* name, unsigned n) {
  std::string out;
  for (size_t i = 0; name[i];) {
    bool zeros;
    unsigned width;
    if (name[i] == '%' && name[i + 1] == '%') {
      out += '%';
      i += 2;
    } else if (size_t len = name[i] == '%' ? place_at(name, i, zeros, width) : 0) {
      std::string digits = std::to_string(n);
      if (digits.size() < width) digits.insert(0, width - digits.size(), zeros ? '0' : ' ');
      out += digits;
      i += len;
    } else {
      out += name[i++];
    }
  }
  return out;
}
