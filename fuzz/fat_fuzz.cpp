// Any bytes as a disk image: the FAT drive must find a volume or none, and
// walk whatever tree it finds, without reading outside the bytes, crashing
// or going round for ever; names never carry control bytes, and none is a
// path: no "\", "/", ":", "*" or "?", and no dot but the one before the
// extension, or those of "." and ".."; a long name is well-formed UTF-8 of
// at most 255 characters.
#include <cstring>
#include <string>

#include "platform/drive/fat.h"

namespace {

int budget;  // directory listings left for this input

// UTF-8 with no NUL, no surrogate, nothing past U+10FFFF, no overlong
// form, at most 255 characters.
bool well_formed(const std::string& s) {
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
  return chars <= 255;
}

void walk(dos::Volume& d, dos::DirPath& at) {
  std::vector<dos::DirEntry> es;
  if (--budget < 0 || !d.list(at, es)) return;
  for (const dos::DirEntry& e : es) {
    size_t n = strnlen(e.name, sizeof e.name);
    if (n == sizeof e.name) __builtin_trap();
    int dots = 0;
    for (size_t i = 0; i < n; i++) {
      unsigned char c = static_cast<unsigned char>(e.name[i]);
      if (c < 0x20 || strchr("\\/:*?", c)) __builtin_trap();
      dots += c == '.';
    }
    if (dots > 1 && strcmp(e.name, "..") != 0) __builtin_trap();
    if (!well_formed(e.long_name)) __builtin_trap();
  }
  for (const dos::DirEntry& e : es) {
    if (e.name[0] == '.' || !(e.attrib & dos::FA_DIREC)) continue;
    at.push_back(e.name);
    walk(d, at);
    at.push_back("..");
    std::vector<dos::DirEntry> up;
    d.list(at, up);
    at.pop_back();
    at.pop_back();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto drive = dos::open_fat_memory(data, size);
  if (!drive) return 0;
  dos::dfree df;
  drive->free_space(df);
  std::string label = drive->label();
  if (label.size() > 11) __builtin_trap();
  for (unsigned char c : label)
    if (c < 0x20) __builtin_trap();
  std::string serial = drive->serial();
  if (!serial.empty() && serial.size() != 9) __builtin_trap();
  if (drive->create_file({}, "X") != nullptr) __builtin_trap();
  budget = 64;
  dos::DirPath root;
  walk(*drive, root);
  return 0;
}
