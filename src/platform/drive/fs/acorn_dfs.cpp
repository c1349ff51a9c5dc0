// Acorn DFS discs, read-only. A side's catalogue is its first two sectors
// of 256 bytes. Sector 0 holds the first 8 characters of the disc's title,
// then up to 31 names of 7 characters, each followed by its directory's
// character (bit 7: the file is locked). Sector 1 holds the last 4
// characters of the title, the cycle count, the number of files times 8,
// the boot option and the disc's size in sectors (10 bits, bytes 6-7), then
// for each file its load and execution addresses, its length and its start
// sector, the high bits of all four packed into byte 6. A file takes whole
// sectors in a row from its start on. Each side of a double-sided disc has
// a catalogue of its own: they are DFS's drives 0 and 2.
//
// The catalogue is all there is to read, so the probe asks much of it: a
// title of characters, a file count that fits, names of printable
// characters, and files that lie within the disc and do not overlap, as
// DFS writes them.
#include "platform/drive/fs/acorn_dfs.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/cp437.h"
#include "base/bytes.h"
#include "platform/drive/shortname.h"

namespace dos {
namespace {

constexpr size_t kCatalogue = 512;
constexpr uint64_t kSide1 = 10 * 256;  // track 0 of side 1, in a .dsd's interleaved tracks
constexpr unsigned kMaxFiles = 31;
// Two sides of the largest disc a 10-bit size holds.
constexpr uint64_t kLargest = 2 * 1023 * 256;
constexpr char kRoot = '$';
constexpr const char* kSideDirectory = "SIDE1";

struct File {
  std::string name;  // the file's own name, UTF-8
  char dir;          // its directory's character, bit 7 cleared
  bool locked;
  uint32_t length, start;
};

struct Side {
  std::string title;  // code page 437
  uint32_t sectors = 0;
  std::vector<File> files;
};

// The BBC Micro's characters are ASCII's but for the pound sign at 0x60.
char32_t bbc_char(uint8_t c) { return (c & 0x7F) == 0x60 ? U'\u00A3' : char32_t(c & 0x7F); }

bool printable(uint8_t c) {
  c &= 0x7F;
  return c >= 0x20 && c < 0x7F;
}

// A title byte: a character, a NUL that ends the title, or one with bit 7
// set (a teletext colour code, which shows as a blank).
bool title_byte(uint8_t c) { return c == 0 || c >= 0x80 || printable(c); }

// Directory characters compare as DFS compares them, letters without case.
char fold(char c) { return char(ascii_upper(static_cast<unsigned char>(c))); }

// The name of 7 bytes at p: printable characters, the first not a blank,
// padded with blanks or NULs. False for anything else.
bool file_name(const uint8_t* p, std::string& out) {
  int n = 7;
  while (n > 0 && ((p[n - 1] & 0x7F) == ' ' || (p[n - 1] & 0x7F) == 0)) n--;
  if (n == 0 || (p[0] & 0x7F) == ' ') return false;
  out.clear();
  for (int i = 0; i < n; i++) {
    if (!printable(p[i])) return false;
    append_utf8(out, bbc_char(p[i]));
  }
  return true;
}

// Reads the catalogue c of one side; false when it does not hold up.
bool parse(const uint8_t* c, Side& out) {
  const uint8_t* s0 = c;
  const uint8_t* s1 = c + 256;
  out = Side{};
  uint8_t title[12];
  std::memcpy(title, s0, 8);
  std::memcpy(title + 8, s1, 4);
  for (uint8_t b : title)
    if (!title_byte(b)) return false;
  if (s1[5] % 8 != 0 || s1[5] / 8 > kMaxFiles) return false;
  unsigned count = s1[5] / 8;
  out.sectors = uint32_t(s1[6] & 3) << 8 | s1[7];
  // An empty catalogue says little: its disc must be of 40 or 80 tracks.
  if (out.sectors < 2 || (count == 0 && out.sectors != 400 && out.sectors != 800)) return false;
  std::vector<std::pair<uint32_t, uint32_t>> taken;  // [start, end) of each file's sectors
  for (unsigned i = 0; i < count; i++) {
    const uint8_t* n = s0 + 8 + 8 * i;
    const uint8_t* a = s1 + 8 + 8 * i;
    File f;
    f.dir = char(n[7] & 0x7F);
    f.locked = n[7] & 0x80;
    if (!file_name(n, f.name) || f.dir == ' ' || !printable(uint8_t(f.dir))) return false;
    f.length = le16(a + 4) | uint32_t(a[6] >> 4 & 3) << 16;
    f.start = a[7] | uint32_t(a[6] & 3) << 8;
    uint32_t sectors = (f.length + 255) / 256;
    if (f.start > out.sectors || sectors > out.sectors - f.start || (sectors && f.start < 2)) return false;
    if (sectors) taken.emplace_back(f.start, f.start + sectors);
    out.files.push_back(std::move(f));
  }
  std::sort(taken.begin(), taken.end());
  for (size_t i = 1; i < taken.size(); i++)
    if (taken[i].first < taken[i - 1].second) return false;
  // The title ends at its first NUL; a byte with bit 7 set shows as its
  // character, a teletext code as a blank; the blanks after it go.
  for (uint8_t b : title) {
    if (b == 0) break;
    char32_t u = printable(b) ? bbc_char(b) : U' ';
    out.title += char(u < 0x80 ? u : unicode_to_cp437(u));
  }
  while (!out.title.empty() && out.title.back() == ' ') out.title.pop_back();
  return true;
}

// The side whose catalogue is at byte at of the source; false when it
// cannot be read or does not hold up.
bool read_side(Source& src, uint64_t at, Side& out) {
  uint8_t c[kCatalogue];
  return src.read(at, c, sizeof c) && parse(c, out);
}

// What the image's name says of it: 1 for ".ssd", 2 for ".dsd", else 0.
// A compressed image's name is looked at before its ".gz", ".xz" or
// ".bz2".
int sides_by_name(const char* path) {
  if (!path) return 0;
  std::string_view p(path);
  for (const char* z : {".gz", ".xz", ".bz2"}) {
    std::string_view s(z);
    if (p.size() > s.size() && same_dos_name(std::string(p.substr(p.size() - s.size())).c_str(), z)) {
      p.remove_suffix(s.size());
      break;
    }
  }
  if (p.size() < 4) return 0;
  std::string ext(p.substr(p.size() - 4));
  return same_dos_name(ext.c_str(), ".ssd") ? 1 : same_dos_name(ext.c_str(), ".dsd") ? 2 : 0;
}

class DfsVolume final : public Volume {
 public:
  DfsVolume(std::unique_ptr<Source> src, std::vector<Side> sides) : src_(std::move(src)), sides_(std::move(sides)) {}

  std::string filesystem() const override { return "Acorn DFS"; }

  bool list(const DirPath& dir, std::vector<DirEntry>& out) override {
    out.clear();
    std::vector<std::string> names;
    for (const std::string& p : dir) {
      if (p == ".") continue;
      if (p == "..") {
        if (names.empty()) return false;
        names.pop_back();
        continue;
      }
      names.push_back(p);
    }
    if (!present_) return false;
    // The root of side 0; side 1's root below it; a directory of either.
    size_t side = 0;
    char at = kRoot;
    std::vector<Target> targets;
    for (const std::string& want : names) {
      if (at != kRoot) return false;  // a directory holds only files
      build(side, at, out, targets);
      size_t k = 0;
      while (k < out.size() && !((out[k].attrib & FA_DIREC) && same_dos_name(out[k].name, want.c_str()))) k++;
      if (k == out.size()) {
        out.clear();
        return false;
      }
      side = targets[k].side;
      at = targets[k].dir;
    }
    build(side, at, out, targets);
    return true;
  }

  // Each side's sectors but its catalogue's two and those its files take.
  bool free_space(dfree& out) override {
    if (!present_) return false;
    uint32_t total = 0, free = 0;
    for (const Side& s : sides_) {
      uint32_t used = 2;
      for (const File& f : s.files) used += (f.length + 255) / 256;
      total += s.sectors;
      free += s.sectors - std::min(used, s.sectors);
    }
    out.df_avail = uint16_t(free);
    out.df_total = uint16_t(total);
    out.df_bsec = 256;
    out.df_sclus = 1;
    return true;
  }

  std::string label() override { return present_ ? sides_[0].title : ""; }

  // The catalogues are read again; a side whose catalogue no longer holds
  // up is gone, and without side 0's the drive holds no disk.
  void refresh() override {
    src_->reopen();
    Side s;
    present_ = read_side(*src_, 0, s);
    if (!present_) return;
    sides_[0] = std::move(s);
    if (sides_.size() == 2 && !read_side(*src_, kSide1, sides_[1])) sides_.pop_back();
  }

 private:
  // What a directory entry leads to: a side, and the directory on it.
  struct Target {
    size_t side;
    char dir;
  };

  // A directory's entries in the catalogue's order: in a root, its files,
  // then one directory for each other character its files are in, in the
  // order they first appear; in side 0's root, side 1's last.
  void build(size_t side, char dir, std::vector<DirEntry>& out, std::vector<Target>& targets) {
    out.clear();
    targets.clear();
    std::vector<std::string> names;  // the names short names are made of
    auto add = [&](std::string name, std::string long_name, uint8_t attrib, uint32_t size, Target t) {
      DirEntry d{};
      d.attrib = attrib;
      d.fsize = size;
      d.dated = false;
      d.long_name = std::move(long_name);
      out.push_back(std::move(d));
      names.push_back(std::move(name));
      targets.push_back(t);
    };
    const std::vector<File>& files = sides_[side].files;
    for (const File& f : files)
      if (fold(f.dir) == fold(dir)) add(f.name, f.name, f.locked ? FA_RDONLY : 0, f.length, {side, 0});
    if (dir == kRoot) {
      std::string seen;
      for (const File& f : files) {
        char d = fold(f.dir);
        if (d == kRoot || seen.find(d) != std::string::npos) continue;
        seen += d;
        add(std::string(1, f.dir), std::string(1, f.dir), FA_DIREC, 0, {side, d});
      }
      if (side == 0 && sides_.size() == 2) add(kSideDirectory, ":2", FA_DIREC, 0, {1, kRoot});
    }
    std::vector<std::string_view> views(names.begin(), names.end());
    std::vector<ShortName> shorts;
    assign_short_names(views, shorts);
    for (size_t i = 0; i < out.size(); i++) std::memcpy(out[i].name, shorts[i].data(), sizeof out[i].name);
  }

  std::unique_ptr<Source> src_;
  std::vector<Side> sides_;
  bool present_ = true;
};

}  // namespace

std::unique_ptr<Volume> probe_acorn_dfs(Medium& m) {
  if (!m.bytes) return nullptr;
  Source& src = *m.bytes;
  // A decoded disk with a shape is a BBC Micro's only in its tracks of 10
  // sectors of 256 bytes; one without (a raw image from a container) is
  // taken as a raw image is.
  const image::Raw* d = src.decoded();
  if (d && d->sector == 0) d = nullptr;
  if (d && (d->sector != 256 || d->sectors != 10 || d->heads < 1 || d->heads > 2)) return nullptr;
  if (!d && (src.size() < kCatalogue || src.size() > kLargest)) return nullptr;
  std::vector<Side> sides(1);
  if (!read_side(src, 0, sides[0])) return nullptr;
  Side other;
  int named = d ? 0 : sides_by_name(m.path);
  bool two = d ? d->heads == 2
               : named == 2 || (named == 0 && src.size() > uint64_t(sides[0].sectors) * 256);
  // A second side whose catalogue does not hold up (unformatted, or not
  // DFS's) is left out.
  if (two && read_side(src, kSide1, other)) sides.push_back(std::move(other));
  return std::make_unique<DfsVolume>(std::move(m.bytes), std::move(sides));
}

}  // namespace dos
