// ProDOS volumes. Every structure is a 512-byte block. The volume
// directory begins at block 2: a chain of blocks (the previous and the next
// block's numbers, then 13 entries of 39 bytes), whose first entry is the
// volume's header (its name, the bitmap's first block, the blocks in all).
// A file's entry holds its storage type and name length, its name of up to
// 15 characters, its type, its key block, its size (EOF, three bytes), the
// access bits and the dates; a subdirectory (storage type 0xD) is a chain
// of the same kind, headed by its own header (0xE). The bitmap has a bit a
// block, set for a free one, the first block's in the top bit.
#include "platform/drive/fs/prodos.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/cp437.h"
#include "platform/drive/fs/apple_order.h"
#include "platform/drive/shortname.h"

namespace dos {
namespace {

using apple::Order;

constexpr uint32_t kVolumeDirectory = 2;
constexpr unsigned kEntrySize = 0x27, kEntriesPerBlock = 0x0D;
// ProDOS names a file by a path of at most 64 characters: no directory
// lies deeper than 32 levels. Deeper than that, a disk can only be lying.
constexpr size_t kDeepest = 32;

enum Storage : uint8_t {
  kDeleted = 0x0,
  kSeedling = 0x1,  // one data block
  kSapling = 0x2,   // an index block of up to 256 data blocks
  kTree = 0x3,      // a master index of index blocks
  kPascal = 0x4,    // a Pascal area
  kForked = 0x5,    // GS/OS: a data and a resource fork, under an extended key block
  kSubdirectory = 0xD,
  kSubdirectoryHeader = 0xE,
  kVolumeHeader = 0xF,
};

uint32_t le24(const uint8_t* p) { return le16(p) | uint32_t(p[2]) << 16; }

// The usual three letters of the common file types; any other type shows
// as ProDOS's CATALOG shows it, "$" and two hexadecimal digits.
struct Type {
  uint8_t code;
  const char* name;
};
constexpr Type kTypes[] = {
    {0x00, "NON"}, {0x01, "BAD"}, {0x04, "TXT"}, {0x06, "BIN"}, {0x07, "FNT"}, {0x08, "FOT"}, {0x09, "BA3"},
    {0x0A, "DA3"}, {0x0B, "WPF"}, {0x0C, "SOS"}, {0x0F, "DIR"}, {0x19, "ADB"}, {0x1A, "AWP"}, {0x1B, "ASP"},
    {0x20, "TDM"}, {0x50, "GWP"}, {0x51, "GSS"}, {0x52, "GDB"}, {0x53, "DRW"}, {0x54, "GDP"}, {0x5A, "CFG"},
    {0xB0, "SRC"}, {0xB1, "OBJ"}, {0xB2, "LIB"}, {0xB3, "S16"}, {0xB4, "RTL"}, {0xB5, "EXE"}, {0xB6, "PIF"},
    {0xB7, "TIF"}, {0xB8, "NDA"}, {0xB9, "CDA"}, {0xBA, "TOL"}, {0xBB, "DVR"}, {0xBC, "LDF"}, {0xBD, "FST"},
    {0xBF, "DOC"}, {0xC0, "PNT"}, {0xC1, "PIC"}, {0xC8, "FON"}, {0xC9, "FND"}, {0xCA, "ICN"}, {0xD5, "MUS"},
    {0xD8, "SND"}, {0xE0, "LBR"}, {0xEF, "PAS"}, {0xF0, "CMD"}, {0xFA, "INT"}, {0xFB, "IVR"}, {0xFC, "BAS"},
    {0xFD, "VAR"}, {0xFE, "REL"}, {0xFF, "SYS"},
};

std::string type_extension(uint8_t type) {
  for (const Type& t : kTypes)
    if (t.code == type) return t.name;
  char text[4];
  std::snprintf(text, sizeof text, "$%02X", unsigned(type));
  return text;
}

// A name of len bytes with GS/OS's case bits: where the word's top bit is
// set, bit 14 - i makes character i a small letter (ProDOS stores capitals).
std::string name_of(const uint8_t* p, unsigned len, uint16_t cases) {
  std::string out;
  for (unsigned i = 0; i < len; i++) {
    char32_t c = apple::apple_char(p[i]);
    if ((cases & 0x8000) && (cases & (0x4000 >> i)) && c >= 'A' && c <= 'Z') c += 'a' - 'A';
    append_utf8(out, c);
  }
  return out;
}

// The DOS date and time of a ProDOS date and time word: the date as DOS
// packs one (year, month, day), its years 0-39 meaning 2000-2039 and the
// others 1900 on (40-99, and 100-127 as some programs write 2000-2027); the
// time an hour and a minute. A date of 0 is none (no clock wrote it), nor
// is one before 1980, which only a clock set wrong can have written (ProDOS
// is from 1983), and which DOS cannot hold.
bool dos_date(uint16_t date, uint16_t time, uint16_t& fdate, uint16_t& ftime) {
  unsigned y = date >> 9, year = y < 40 ? 2000 + y : 1900 + y;
  if (date == 0 || year < 1980) return false;
  fdate = uint16_t((year - 1980) << 9 | (date & 0x1FF));
  ftime = uint16_t(((time >> 8) & 0x1F) << 11 | (time & 0x3F) << 5);
  return true;
}

// The volume directory's key block in order o, when it holds up: the first
// of its chain, headed by a volume header with a name ProDOS could give
// (a letter, then letters, digits and dots), the standard entries, and a
// bitmap that lies on the volume.
bool volume_header(Source& src, Order o, uint8_t* b) {
  if (!apple::read_block(src, o, kVolumeDirectory, b) || le16(b) != 0) return false;
  unsigned len = b[4] & 0x0F;
  if (b[4] >> 4 != kVolumeHeader || len == 0 || b[0x23] != kEntrySize || b[0x24] != kEntriesPerBlock) return false;
  for (unsigned i = 0; i < len; i++) {
    uint8_t c = b[5 + i];
    if (!(c >= 'A' && c <= 'Z') && (i == 0 || !((c >= '0' && c <= '9') || c == '.'))) return false;
  }
  uint16_t bitmap = le16(b + 0x27), total = le16(b + 0x29);
  return bitmap > kVolumeDirectory && bitmap < total;
}

class ProdosVolume final : public Volume {
 public:
  ProdosVolume(std::unique_ptr<Source> src, Order o, const uint8_t* header) : src_(std::move(src)), order_(o) {
    take(header);
  }

  std::string filesystem() const override { return "ProDOS"; }

  bool list(const DirPath& dir, std::vector<DirEntry>& out) override {
    out.clear();
    uint32_t key;
    std::vector<Item> items;
    if (!present_ || !resolve(dir, key) || !read_directory(key, items)) return false;
    out.reserve(items.size());
    for (Item& i : items) out.push_back(std::move(i.entry));
    return true;
  }

  // The blocks the bitmap marks free, of the blocks the volume has.
  bool free_space(dfree& out) override {
    if (!present_) return false;
    unsigned n = 0;
    uint8_t b[512];
    for (uint32_t first = 0; first < total_; first += 4096) {
      if (bitmap_ + first / 4096 >= total_ || !block(bitmap_ + first / 4096, b)) return false;
      for (uint32_t k = first; k < std::min<uint32_t>(total_, first + 4096); k++)
        n += b[(k - first) / 8] >> (7 - k % 8) & 1;
    }
    out.df_avail = uint16_t(n);
    out.df_total = uint16_t(total_);
    out.df_bsec = 512;
    out.df_sclus = 1;
    return true;
  }

  std::string label() override {
    std::string out;
    if (!present_) return out;
    std::string name = name_of(label_, label_len_, label_cases_);
    for (size_t i = 0; i < name.size();) {
      int c = unicode_to_cp437(next_utf8(name, i));
      out += char(c < 0x20 ? '_' : c);
    }
    return out;
  }

  // The disk may have been changed: its volume directory is read again, in
  // the order found; without one the drive holds no disk until the next
  // refresh.
  void refresh() override {
    src_->reopen();
    owner_.clear();
    keys_.clear();
    uint8_t b[512];
    present_ = volume_header(*src_, order_, b);
    if (present_) take(b);
  }

 private:
  struct Item {
    DirEntry entry;
    uint32_t key;  // a subdirectory's key block
  };

  // What the volume header gives.
  void take(const uint8_t* b) {
    label_len_ = b[4] & 0x0F;
    std::memcpy(label_, b + 5, sizeof label_);
    label_cases_ = le16(b + 0x1A);  // for the volume, in the header's reserved bytes
    bitmap_ = le16(b + 0x27);
    total_ = le16(b + 0x29);
  }

  bool block(uint32_t b, uint8_t* buf) { return b < total_ && apple::read_block(*src_, order_, b, buf); }

  // The entries of the directory whose key block is key, in the chain's
  // order, with their short names. False when its key block cannot be read
  // or holds no directory header; a chain that loops, leaves the volume or
  // breaks off is listed as far as it goes.
  bool read_directory(uint32_t key, std::vector<Item>& items) {
    items.clear();
    uint8_t b[512];
    if (!block(key, b)) return false;
    uint8_t storage = b[4] >> 4;
    unsigned size = b[0x23], per_block = b[0x24];
    if (storage != (key == kVolumeDirectory ? kVolumeHeader : kSubdirectoryHeader) || size < kEntrySize ||
        per_block == 0 || 4 + per_block * size > 512)
      return false;
    std::vector<bool> seen(total_);
    std::vector<std::string> names;
    for (uint32_t at = key;;) {
      seen[at] = true;
      for (unsigned i = at == key ? 1 : 0; i < per_block; i++) entry(b + 4 + i * size, items, names);
      uint32_t next = le16(b + 2);
      if (next == 0 || next >= total_ || seen[next] || !block(next, b)) break;
      at = next;
    }
    std::vector<std::string_view> views(names.begin(), names.end());
    std::vector<ShortName> shorts;
    assign_short_names(views, shorts);
    for (size_t i = 0; i < items.size(); i++)
      std::memcpy(items[i].entry.name, shorts[i].data(), sizeof items[i].entry.name);
    return true;
  }

  // Adds a directory entry in use, with the name its short name is made of.
  void entry(const uint8_t* e, std::vector<Item>& items, std::vector<std::string>& names) {
    uint8_t storage = e[0] >> 4;
    unsigned len = e[0] & 0x0F;
    if (len == 0 || !(storage == kSubdirectory || (storage >= kSeedling && storage <= kForked))) return;
    Item it{};
    DirEntry& d = it.entry;
    d.long_name = name_of(e + 1, len, le16(e + 0x1C));
    d.attrib = e[0x1E] & 0x02 ? 0 : FA_RDONLY;  // not to be written
    d.dated = dos_date(le16(e + 0x21), le16(e + 0x23), d.fdate, d.ftime);
    if (!d.dated) d.fdate = d.ftime = 0;
    if (storage == kSubdirectory) {
      d.attrib |= FA_DIREC;
      it.key = le16(e + 0x11);
      names.push_back(d.long_name);
    } else {
      d.fsize = storage == kForked ? forks_size(le16(e + 0x11), le24(e + 0x15)) : le24(e + 0x15);
      names.push_back(apple::typed_name(d.long_name, type_extension(e[0x10]).c_str()));
    }
    items.push_back(std::move(it));
  }

  // A forked file's size: its data fork's and its resource fork's, as the
  // extended key block gives them (each fork's EOF 5 bytes into its half);
  // the entry's own EOF when that block cannot be read.
  uint32_t forks_size(uint32_t key, uint32_t eof) {
    uint8_t b[512];
    return block(key, b) ? le24(b + 5) + le24(b + 256 + 5) : eof;
  }

  // The key block of a directory given by its path from the root ("." and
  // ".." taken as names, the way DOS folds them). False when a component
  // is missing, is not a directory, leads back to a directory already on
  // the path, or is cross-linked: its key block was first reached through
  // another entry, so that the same directory would be walked once for
  // each path to it.
  bool resolve(const DirPath& path, uint32_t& at) {
    DirPath names;
    for (const std::string& p : path) {
      if (p == ".") continue;
      if (p == "..") {
        if (names.empty()) return false;
        names.pop_back();
        continue;
      }
      names.push_back(p);
    }
    if (names.size() > kDeepest) return false;
    if (auto k = keys_.find(names); k != keys_.end()) {
      at = k->second;
      return true;
    }
    std::vector<uint32_t> seen{kVolumeDirectory};
    std::vector<Item> items;
    at = kVolumeDirectory;
    for (const std::string& want : names) {
      if (!read_directory(at, items)) return false;
      auto it = std::find_if(items.begin(), items.end(), [&](const Item& i) {
        return (i.entry.attrib & FA_DIREC) && same_dos_name(i.entry.name, want.c_str());
      });
      if (it == items.end() || std::find(seen.begin(), seen.end(), it->key) != seen.end()) return false;
      Owner by{at, {}};
      std::memcpy(by.name, it->entry.name, sizeof by.name);
      auto [o, first] = owner_.try_emplace(it->key, by);
      if (!first && !(o->second == by)) return false;
      seen.push_back(it->key);
      at = it->key;
    }
    keys_.emplace(std::move(names), at);
    return true;
  }

  // The entry that first led to a directory's key block: the directory
  // holding it and its short name.
  struct Owner {
    uint32_t parent;
    char name[13];
    bool operator==(const Owner& o) const { return parent == o.parent && !strcmp(name, o.name); }
  };

  std::unique_ptr<Source> src_;
  Order order_;
  uint8_t label_[15];
  unsigned label_len_ = 0;
  uint16_t label_cases_ = 0;
  uint32_t bitmap_ = 0, total_ = 0;
  bool present_ = true;
  std::map<uint32_t, Owner> owner_;   // by key block
  std::map<DirPath, uint32_t> keys_;  // the directories resolved, by path
};

}  // namespace

std::unique_ptr<Volume> probe_prodos(Medium& m) {
  if (!m.bytes) return nullptr;
  Order tries[2];
  int count = apple::orders(m, tries);
  uint8_t best[512], b[512];
  Order order = Order::dos;
  int best_points = -1;
  for (int i = 0; i < count; i++) {
    if (!volume_header(*m.bytes, tries[i], b)) continue;
    // A point more when the chain's second block, if any, links back.
    uint8_t next[512];
    int points =
        le16(b + 2) != 0 && apple::read_block(*m.bytes, tries[i], le16(b + 2), next) && le16(next) == kVolumeDirectory;
    if (points > best_points) best_points = points, order = tries[i], std::memcpy(best, b, sizeof best);
  }
  if (best_points < 0) return nullptr;
  return std::make_unique<ProdosVolume>(std::move(m.bytes), order, best);
}

}  // namespace dos
