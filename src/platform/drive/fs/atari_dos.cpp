// Atari DOS 2 disks, read-only. Sectors are numbered from 1 and hold 128
// bytes (single and enhanced density) or 256 (double density). Sector 360
// is the VTOC: the DOS code (2), the sectors files may take, how many of
// them are free, then the bitmap; DOS 2.5 keeps the free count of an
// enhanced-density disk's sectors 720 to 1023 in a second VTOC at 1024.
// Sectors 361-368 are the directory, 8 entries of 16 bytes in each (in the
// first 128 bytes of a double-density sector): flags, sector count, first
// sector, a name of 8 characters and an extension of 3, in ATASCII. A file
// is a chain of sectors, each ending in three bytes: the file's number (its
// place in the directory) in the top 6 bits and the next sector in the low
// 2 and the second byte, then the count of data bytes the sector holds.
// MyDOS adds subdirectories (8 sectors in a row, laid out as the main
// directory), disks larger than DOS 2.5's with more VTOC sectors below 360
// (its DOS code counts them), and files whose links are whole 16-bit sector
// numbers with no file number in them.
#include "platform/drive/fs/atari_dos.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/bytes.h"
#include "base/cp437.h"
#include "platform/drive/shortname.h"

namespace dos {
namespace {

constexpr uint32_t kVtoc = 360;
constexpr uint32_t kDirectory = 361;  // the main directory's first sector
constexpr uint32_t kDirSectors = 8;
constexpr unsigned kPerSector = 8;    // directory entries in a sector
constexpr uint32_t kVtoc2 = 1024;     // DOS 2.5's, on an enhanced-density disk
constexpr uint32_t kFirstData = 4;    // sectors 1-3 are the boot sectors
constexpr uint32_t kMaxSectors = 65535;
// DOS names the current directory in 63 characters: no directory lies
// deeper than 32 levels.
constexpr size_t kDeepest = 32;

// A directory entry's flags.
constexpr uint8_t kLongLinks = 0x04;     // MyDOS: 16-bit links, no file number
constexpr uint8_t kSubdirectory = 0x10;  // MyDOS
constexpr uint8_t kLocked = 0x20;
constexpr uint8_t kInUse = 0x40;
constexpr uint8_t kDeleted = 0x80;

// ATASCII's graphics below 0x20; from 0x20 it is ASCII but for the six
// codes of atascii(), and the inverse-video half (0x80 up) shows the same
// characters as the lower.
constexpr char16_t kGraphics[32] = {
    u'\u2665', u'\u2523', u'\u2503', u'\u251B', u'\u252B', u'\u2513', u'\u2571', u'\u2572',
    u'\u25E2', u'\u2597', u'\u25E3', u'\u259D', u'\u2598', u'\u2594', u'\u2581', u'\u2596',
    u'\u2663', u'\u250F', u'\u2501', u'\u254B', u'\u25CF', u'\u2584', u'\u258E', u'\u2533',
    u'\u253B', u'\u258C', u'\u2517', u'\u241B', u'\u2191', u'\u2193', u'\u2190', u'\u2192',
};

char32_t atascii(uint8_t c) {
  c &= 0x7F;
  if (c < 0x20) return kGraphics[c];
  switch (c) {
    case 0x60: return U'\u2666';  // ♦
    case 0x7B: return U'\u2660';  // ♠
    case 0x7D: return U'\u21B0';  // clear screen
    case 0x7E: return U'\u25C0';  // backspace
    case 0x7F: return U'\u25B6';  // tab
    default: return c;
  }
}

// The name of the entry at e as UTF-8: name and extension with their
// trailing blanks dropped, a dot between them when there is an extension.
std::string entry_name(const uint8_t* e) {
  int base = 8, ext = 3;
  while (base > 0 && (e[5 + base - 1] & 0x7F) == ' ') base--;
  while (ext > 0 && (e[13 + ext - 1] & 0x7F) == ' ') ext--;
  std::string out;
  for (int i = 0; i < base; i++) append_utf8(out, atascii(e[5 + i]));
  if (ext) out += '.';
  for (int i = 0; i < ext; i++) append_utf8(out, atascii(e[13 + i]));
  return out;
}

// Where the sectors lie in the disk's bytes.
struct Geometry {
  uint32_t bytes = 0;  // in a sector: 128 or 256
  uint32_t count = 0;  // sectors, numbered 1 to count
  uint64_t shift = 0;  // 384 where the first three of 256 are stored as 128 bytes each
  uint64_t at(uint32_t sector) const { return uint64_t(sector - 1) * bytes - shift; }
};

// A decoded disk of 128- or 256-byte sectors numbered from 1, or a raw
// image of one of the sizes Atari disks have.
bool find_geometry(const Source& src, Geometry& g) {
  g = Geometry{};
  if (const image::Raw* d = src.decoded()) {
    if ((d->sector != 128 && d->sector != 256) || d->first != 1) return false;
    g.bytes = d->sector;
    g.count = uint32_t(std::min<uint64_t>(d->bytes.size() / d->sector, kMaxSectors));
  } else {
    static constexpr struct {
      uint32_t bytes, count, shift;
    } kRaw[] = {{128, 720, 0}, {128, 1040, 0}, {256, 720, 0}, {256, 720, 384}, {256, 1440, 0}, {256, 1440, 384}};
    for (const auto& r : kRaw)
      if (src.size() == uint64_t(r.bytes) * r.count - r.shift) g = Geometry{r.bytes, r.count, r.shift};
  }
  return g.count >= kDirectory + kDirSectors - 1;
}

// The DOS code a VTOC may carry on a disk of this geometry: 2, or for
// MyDOS 2 and the VTOC sectors it needs past the first, whose bitmap
// begins at byte 10.
unsigned highest_code(const Geometry& g) {
  uint64_t map = g.count / 8 + 1, first = g.bytes - 10;
  return 2 + unsigned(map > first ? (map - first + g.bytes - 1) / g.bytes : 0);
}

class AtariVolume final : public Volume {
 public:
  AtariVolume(std::unique_ptr<Source> src, const Geometry& g, uint8_t code, bool mydos)
      : src_(std::move(src)), g_(g), code_(code), mydos_(mydos), mark_(g.count + 1, 0) {}

  std::string filesystem() const override { return mydos_ ? "MyDOS" : "Atari DOS 2"; }

  bool list(const DirPath& dir, std::vector<DirEntry>& out) override {
    out.clear();
    const Listing* l = present_ && dir.size() <= kDeepest ? resolve(dir) : nullptr;
    if (!l) return false;
    out = l->entries;
    return true;
  }

  // The VTOC's count of free sectors (with the second VTOC's on DOS 2.5's
  // enhanced density), each holding its data bytes: 125, or 253 in double
  // density, as DOS counts a file's room.
  bool free_space(dfree& out) override {
    uint8_t v[5], v2[2];
    if (!present_ || !read(kVtoc, 0, v, sizeof v)) return false;
    uint32_t total = le16(v + 1), free = le16(v + 3);
    if (enhanced() && read(kVtoc2, 122, v2, sizeof v2)) free += le16(v2);
    out.df_avail = uint16_t(std::min(free, g_.count));
    out.df_total = uint16_t(std::min(std::max(total, free), g_.count));
    out.df_bsec = uint16_t(g_.bytes - 3);
    out.df_sclus = 1;
    return true;
  }

  void refresh() override {
    listings_.clear();
    owner_.clear();
    src_->reopen();
    Geometry g;
    present_ = find_geometry(*src_, g) && g.bytes == g_.bytes && g.count == g_.count && g.shift == g_.shift;
  }

 private:
  // A directory as read: its entries, and for each the first sector of
  // the subdirectory it is (0 for a file).
  struct Listing {
    std::vector<DirEntry> entries;
    std::vector<uint32_t> subdirectory;
  };
  // The directory entry that first led to a subdirectory.
  struct Owner {
    uint32_t parent;
    std::string name;
    bool operator==(const Owner& o) const { return parent == o.parent && name == o.name; }
  };

  bool enhanced() const { return code_ == 2 && g_.bytes == 128 && g_.count == 1040; }

  // n bytes at offset at of a sector; false outside the disk's data
  // sectors or when the read fails.
  bool read(uint32_t sector, uint32_t at, void* buf, size_t n) {
    return sector >= kFirstData && sector <= g_.count && at + n <= g_.bytes && src_->read(g_.at(sector) + at, buf, n);
  }

  // The bytes of the file whose chain starts at first: the data bytes each
  // sector says it holds, until the link of 0 that ends it. A chain that
  // leaves the disk, comes back to a sector it took, or passes through a
  // sector of another file (a link naming another file number) ends there:
  // the file holds what was read before.
  uint32_t chain_bytes(uint32_t sector, unsigned number, bool long_links) {
    uint32_t bytes = 0, data = g_.bytes - 3;
    ++stamp_;
    for (uint32_t steps = 0; sector != 0 && steps < g_.count; steps++) {
      uint8_t link[3];
      if (sector > g_.count || mark_[sector] == stamp_ || !read(sector, data, link, sizeof link)) break;
      mark_[sector] = stamp_;
      if (!long_links && link[0] >> 2 != number) break;
      uint32_t used = g_.bytes == 128 ? link[2] & 0x7F : link[2];
      bytes += std::min(used, data);
      sector = long_links ? uint32_t(link[0]) << 8 | link[1] : uint32_t(link[0] & 3) << 8 | link[1];
    }
    return bytes;
  }

  // The directory whose 8 sectors begin at first, read once; null when a
  // sector of it before its end cannot be read.
  const Listing* listing(uint32_t first) {
    if (auto it = listings_.find(first); it != listings_.end()) return &it->second;
    Listing l;
    std::vector<std::string> names;
    uint8_t sec[kPerSector * 16];
    bool end = false;
    for (uint32_t s = 0; s < kDirSectors && !end; s++) {
      if (!read(first + s, 0, sec, sizeof sec)) return nullptr;
      for (unsigned k = 0; k < kPerSector && !end; k++) {
        const uint8_t* e = sec + 16 * k;
        uint8_t flags = e[0];
        end = flags == 0;  // never used: no entry follows
        if (end || (flags & kDeleted) || !(flags & kInUse)) continue;
        DirEntry d{};
        d.dated = false;
        d.attrib = flags & kLocked ? FA_RDONLY : 0;
        uint32_t start = le16(e + 3), sub = 0;
        if (flags & kSubdirectory) {
          d.attrib |= FA_DIREC;
          sub = start;
        } else {
          d.fsize = chain_bytes(start, s * kPerSector + k, flags & kLongLinks);
        }
        names.push_back(entry_name(e));
        l.entries.push_back(std::move(d));
        l.subdirectory.push_back(sub);
      }
    }
    std::vector<std::string_view> views(names.begin(), names.end());
    std::vector<ShortName> shorts;
    assign_short_names(views, shorts);
    for (size_t i = 0; i < l.entries.size(); i++) {
      std::memcpy(l.entries[i].name, shorts[i].data(), sizeof l.entries[i].name);
      l.entries[i].long_name = std::move(names[i]);
    }
    return &listings_.emplace(first, std::move(l)).first->second;
  }

  // The directory a path from the root names ("." and ".." taken as
  // names). Null when a component is missing, is a file, lies off the
  // disk, leads back to a directory on the path, or is a subdirectory
  // first reached through another entry, so that no directory is walked
  // twice.
  const Listing* resolve(const DirPath& path) {
    std::vector<std::string> names;
    for (const std::string& p : path) {
      if (p == ".") continue;
      if (p == "..") {
        if (names.empty()) return nullptr;
        names.pop_back();
        continue;
      }
      names.push_back(p);
    }
    uint32_t at = kDirectory;
    std::vector<uint32_t> seen{at};
    const Listing* l = listing(at);
    for (const std::string& want : names) {
      if (!l) return nullptr;
      size_t k = 0;
      while (k < l->entries.size() &&
             !((l->entries[k].attrib & FA_DIREC) && same_dos_name(l->entries[k].name, want.c_str())))
        k++;
      if (k == l->entries.size()) return nullptr;
      uint32_t next = l->subdirectory[k];
      if (next < kFirstData || next > g_.count - kDirSectors + 1) return nullptr;
      if (std::find(seen.begin(), seen.end(), next) != seen.end()) return nullptr;
      Owner by{at, l->entries[k].name};
      auto [it, first] = owner_.try_emplace(next, by);
      if (!first && !(it->second == by)) return nullptr;
      seen.push_back(next);
      at = next;
      l = listing(at);
    }
    return l;
  }

  std::unique_ptr<Source> src_;
  Geometry g_;
  uint8_t code_;
  bool mydos_;
  bool present_ = true;
  std::unordered_map<uint32_t, Listing> listings_;  // by first sector
  std::unordered_map<uint32_t, Owner> owner_;       // by first sector
  std::vector<uint32_t> mark_;                      // the chain each sector was last seen in
  uint32_t stamp_ = 0;
};

// The VTOC holds together: a DOS code this disk may carry, no more sectors
// for files than the disk has, no more free than those. code is its DOS
// code.
bool vtoc_holds(Source& src, const Geometry& g, uint8_t& code) {
  uint8_t v[5];
  if (!src.read(g.at(kVtoc), v, sizeof v)) return false;
  code = v[0];
  uint32_t total = le16(v + 1), free = le16(v + 3);
  return code >= 2 && code <= highest_code(g) && total >= 1 && total <= g.count && free <= total;
}

// The main directory's entries in use, up to its end or to a sector that
// cannot be read, lie on the disk. *mydos is set when one is plainly
// MyDOS's: a subdirectory, or a file of 16-bit links.
bool directory_holds(Source& src, const Geometry& g, bool* mydos) {
  uint8_t sec[kPerSector * 16];
  for (uint32_t s = 0; s < kDirSectors; s++) {
    if (!src.read(g.at(kDirectory + s), sec, sizeof sec)) return s > 0;
    for (unsigned k = 0; k < kPerSector; k++) {
      const uint8_t* e = sec + 16 * k;
      uint8_t flags = e[0];
      if (flags == 0) return true;
      if ((flags & kDeleted) || !(flags & kInUse)) continue;
      uint32_t sectors = le16(e + 1), start = le16(e + 3);
      uint32_t last = flags & kSubdirectory ? start + kDirSectors - 1 : start;
      if (start < kFirstData || last > g.count || sectors > g.count) return false;
      if (flags & (kSubdirectory | kLongLinks)) *mydos = true;
    }
  }
  return true;
}

}  // namespace

std::unique_ptr<Volume> probe_atari_dos(Medium& m) {
  Geometry g;
  uint8_t code;
  if (!m.bytes || !find_geometry(*m.bytes, g) || !vtoc_holds(*m.bytes, g, code)) return nullptr;
  // A disk larger than DOS 2.5's, or one whose VTOC is longer, is MyDOS's.
  bool dos2 = (g.bytes == 128 && (g.count == 720 || g.count == 1040)) || (g.bytes == 256 && g.count == 720);
  bool mydos = code > 2 || !dos2;
  if (!directory_holds(*m.bytes, g, &mydos)) return nullptr;
  return std::make_unique<AtariVolume>(std::move(m.bytes), g, code, mydos);
}

}  // namespace dos
