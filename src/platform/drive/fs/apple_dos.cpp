// Apple DOS 3.3 disks. Track 17 sector 0 holds the VTOC: the disk's shape,
// its volume number, where the catalog begins and a bitmap of the free
// sectors, four bytes a track. The catalog is a chain of sectors of seven
// file entries each: the track and sector of the file's track/sector list
// (0xFF for a deleted file, 0 for an entry never used, which ends the
// catalog), its type (0x80 for locked), a 30-character name in the
// screen's codes and the sectors it takes. DOS keeps no dates, and one
// directory.
#include "platform/drive/fs/apple_dos.h"

#include <bit>
#include <cstdio>
#include <cstring>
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

constexpr unsigned kVtocTrack = 17;
constexpr unsigned kEntries = 7;  // a catalog sector's
constexpr unsigned kFirstEntry = 0x0B, kEntrySize = 35;
constexpr unsigned kProbedLists = 16;  // track/sector lists the probe looks at

struct Vtoc {
  uint8_t b[256];
  unsigned tracks() const { return b[0x34]; }
};

// The VTOC in order o, when it holds up: 122 track/sector pairs a list,
// 16 sectors of 256 bytes a track, from 18 tracks (it lies on track 17) to
// 50, and a catalog that begins on the disk.
bool read_vtoc(Source& src, Order o, Vtoc& v) {
  if (!apple::read_sector(src, o, kVtocTrack, 0, v.b)) return false;
  unsigned tracks = v.tracks();
  return v.b[0x27] == 122 && v.b[0x35] == apple::kSectors && le16(v.b + 0x36) == 256 && tracks > kVtocTrack &&
         tracks <= apple::kMaxTracks && v.b[1] != 0 && v.b[1] < tracks && v.b[2] < apple::kSectors;
}

// Hands each sector of the catalog, in the chain's order, to fn(sector,
// track, number) until fn returns false, a link leads to track 0 (the end),
// outside the disk or to a sector read already (a chain that loops), or a
// sector cannot be read. False when the first cannot be read.
template <class Fn>
bool each_catalog_sector(Source& src, Order o, const Vtoc& v, Fn fn) {
  unsigned tracks = v.tracks(), t = v.b[1], s = v.b[2];
  std::vector<bool> seen(tracks * apple::kSectors);
  uint8_t sec[256];
  for (bool first = true;; first = false) {
    if (t == 0 || t >= tracks || s >= apple::kSectors || seen[t * apple::kSectors + s]) return true;
    seen[t * apple::kSectors + s] = true;
    if (!apple::read_sector(src, o, t, s, sec)) return !first;
    if (!fn(static_cast<const uint8_t*>(sec), t, s)) return true;
    t = sec[1], s = sec[2];
  }
}

// Whether a sector reads as a track/sector list of a disk of that many
// tracks: a link to the next list, the list's first sector of the file (a
// multiple of its 122 pairs), and pairs that all lie on the disk.
bool looks_like_list(const uint8_t* b, unsigned tracks) {
  if (b[1] >= tracks || b[2] >= apple::kSectors || le16(b + 5) % 122 != 0) return false;
  for (unsigned i = 0x0C; i < 256; i += 2)
    if (b[i] >= tracks || b[i + 1] >= apple::kSectors) return false;
  return true;
}

// How well the disk holds together in order o, or -1 when its catalog
// cannot be read so: a point for each catalog sector that links to the one
// below it on its track, as DOS lays the catalog out, and for each of the
// first files' track/sector lists that reads as one. In the wrong order
// the links lead to other sectors than the ones DOS wrote.
int score(Source& src, Order o, const Vtoc& v) {
  int points = 0;
  unsigned lists = 0;
  uint8_t list[256];
  bool read = each_catalog_sector(src, o, v, [&](const uint8_t* sec, unsigned t, unsigned s) {
    points += sec[1] == t && sec[2] + 1u == s;
    for (unsigned i = 0; i < kEntries; i++) {
      const uint8_t* e = sec + kFirstEntry + i * kEntrySize;
      if (e[0] == 0) return false;
      if (e[0] == 0xFF || lists == kProbedLists) continue;
      lists++;
      points += apple::read_sector(src, o, e[0], e[1], list) && looks_like_list(list, v.tracks());
    }
    return true;
  });
  return read ? points : -1;
}

// The extension of a file of a type byte. CATALOG's letter for a type is
// that of its highest bit: T (none), I, A, B, S, R, and two more that DOS
// 3.3 leaves unnamed, shown as A and B. S has no usual three letters: it
// keeps its own.
const char* type_extension(uint8_t type) {
  static constexpr const char* kExt[8] = {"TXT", "INT", "BAS", "BIN", "S", "REL", "BAS", "BIN"};
  return kExt[std::bit_width(unsigned(type & 0x7F))];
}

class AppleDosVolume final : public Volume {
 public:
  AppleDosVolume(std::unique_ptr<Source> src, Order o, const Vtoc& v) : src_(std::move(src)), order_(o), vtoc_(v) {}

  std::string filesystem() const override { return "Apple DOS 3.3"; }

  // The catalog as CATALOG lists it: the files of the entries in use, in
  // the chain's order, up to the first entry never used.
  bool list(const DirPath& dir, std::vector<DirEntry>& out) override {
    out.clear();
    if (!present_ || !dir.empty()) return false;
    std::vector<std::string> names;
    bool read = each_catalog_sector(*src_, order_, vtoc_, [&](const uint8_t* sec, unsigned, unsigned) {
      for (unsigned i = 0; i < kEntries; i++) {
        const uint8_t* e = sec + kFirstEntry + i * kEntrySize;
        if (e[0] == 0) return false;
        if (e[0] == 0xFF) continue;
        DirEntry d{};
        d.attrib = e[2] & 0x80 ? FA_RDONLY : 0;
        d.fsize = uint32_t(le16(e + 0x21)) * 256;
        d.dated = false;
        int len = 30;
        while (len > 0 && (e[3 + len - 1] & 0x7F) == ' ') len--;
        for (int k = 0; k < len; k++) append_utf8(d.long_name, apple::apple_char(e[3 + k]));
        names.push_back(apple::typed_name(d.long_name, type_extension(e[2])));
        out.push_back(std::move(d));
      }
      return true;
    });
    if (!read) {
      out.clear();
      return false;
    }
    std::vector<std::string_view> views(names.begin(), names.end());
    std::vector<ShortName> shorts;
    assign_short_names(views, shorts);
    for (size_t i = 0; i < out.size(); i++) std::memcpy(out[i].name, shorts[i].data(), sizeof out[i].name);
    return true;
  }

  // The sectors the VTOC's bitmap marks free (a set bit), two bytes a
  // track for its 16 sectors.
  bool free_space(dfree& out) override {
    if (!present_) return false;
    unsigned n = 0;
    for (unsigned t = 0; t < vtoc_.tracks(); t++)
      n += std::popcount(unsigned(vtoc_.b[0x38 + 4 * t])) + std::popcount(unsigned(vtoc_.b[0x39 + 4 * t]));
    out.df_avail = uint16_t(n);
    out.df_total = uint16_t(vtoc_.tracks() * apple::kSectors);
    out.df_bsec = 256;
    out.df_sclus = 1;
    return true;
  }

  // A DOS 3.3 disk has no name, only the number CATALOG shows as "DISK
  // VOLUME 254".
  std::string serial() override {
    if (!present_) return "";
    char text[4];
    std::snprintf(text, sizeof text, "%03u", unsigned(vtoc_.b[6]));
    return text;
  }

  // The disk may have been changed: its VTOC is read again, in the order
  // found; without one the drive holds no disk until the next refresh.
  void refresh() override {
    src_->reopen();
    present_ = read_vtoc(*src_, order_, vtoc_);
  }

 private:
  std::unique_ptr<Source> src_;
  Order order_;
  Vtoc vtoc_;
  bool present_ = true;
};

}  // namespace

std::unique_ptr<Volume> probe_apple_dos(Medium& m) {
  if (!m.bytes) return nullptr;
  uint64_t n = m.bytes->size();
  uint64_t tracks = n / apple::kTrackBytes;
  if (n % apple::kTrackBytes != 0 || tracks <= kVtocTrack || tracks > apple::kMaxTracks) return nullptr;
  Order tries[2];
  int count = apple::orders(m, tries);
  Vtoc best, v;
  Order order = Order::dos;
  int best_points = -1;
  for (int i = 0; i < count; i++) {
    if (!read_vtoc(*m.bytes, tries[i], v)) continue;
    if (int p = score(*m.bytes, tries[i], v); p > best_points) best_points = p, order = tries[i], best = v;
  }
  if (best_points < 0) return nullptr;
  return std::make_unique<AppleDosVolume>(std::move(m.bytes), order, best);
}

}  // namespace dos
