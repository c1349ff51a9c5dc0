// Any bytes as a Commodore disk: the drive must find a disk or none, and
// list its directory without reading outside the image, crashing or going
// round for ever; names carry no control byte and are no path, long names
// are well-formed UTF-8 of at most 16 characters, the label and ID fit
// their fields, and no more blocks are free than the disk counts.
//
// Only exact sizes are disks, and what the drive reads lies on the
// directory track (and, on a 1571 disk, in block 53/0) and in the error
// bytes at the end. So the first byte chooses one of the eight sizes, and
// the rest are the image from the directory track's first block on, going
// round to the image's start past its end; zeros where the input ends.
#include <cstring>
#include <string>
#include <vector>

#include "disk_check.h"
#include "platform/drive/fs/cbm.h"

namespace {

struct Size {
  size_t bytes;
  size_t dir_track;  // where block 18/0 (40/0 on the 1581) lies
};
constexpr Size kSizes[8] = {{174848, 91392}, {175531, 91392}, {196608, 91392}, {197376, 91392},
                            {349696, 91392}, {351062, 91392}, {819200, 399360}, {822400, 399360}};

// UTF-8 with no NUL, no surrogate, nothing past U+10FFFF, no overlong
// form, at most 16 characters.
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
  return chars <= 16;
}

// Code page 437 text of at most n bytes with no control byte.
void check_text(const std::string& s, size_t n) {
  if (s.size() > n) __builtin_trap();
  for (unsigned char c : s)
    if (c < 0x20) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Size& s = kSizes[data[0] % 8];
  static std::vector<uint8_t> image;
  image.assign(s.bytes, 0);
  for (size_t i = 1; i < size && i <= s.bytes; i++) image[(s.dir_track + i - 1) % s.bytes] = data[i];

  dos::Medium m;
  m.bytes = std::make_unique<dos::MemorySource>(image.data(), image.size());
  auto drive = dos::probe_cbm(m);
  if (!drive) {
    if (!m.bytes) __builtin_trap();  // refused, yet taken
    return 0;
  }
  dos::dfree df;
  if (drive->free_space(df) && (df.df_avail > df.df_total || df.df_bsec != 254 || df.df_sclus != 1))
    __builtin_trap();
  check_text(drive->label(), 16);
  check_text(drive->serial(), 2);
  if (drive->create_file({}, "X") != nullptr) __builtin_trap();

  std::vector<dos::DirEntry> es;
  if (drive->list({"X"}, es)) __builtin_trap();  // no directory but the root
  if (drive->list({}, es)) {
    if (es.size() > s.bytes / 256 * 8) __builtin_trap();  // more entries than the disk's blocks could hold
    for (const dos::DirEntry& e : es) {
      size_t n = strnlen(e.name, sizeof e.name);
      if (n == 0 || n == sizeof e.name || e.dated || (e.attrib & ~dos::FA_RDONLY)) __builtin_trap();
      for (size_t i = 0; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(e.name[i]);
        if (c < 0x20 || strchr("\\/:*?", c)) __builtin_trap();
      }
      if (!well_formed(e.long_name) || e.fsize > 65535u * 254 || e.fsize % 254) __builtin_trap();
    }
  }
  drive->refresh();
  fuzzcheck::walk(*drive);
  return 0;
}
