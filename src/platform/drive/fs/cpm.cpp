// CP/M volumes, read-only. A disk definition lays the disk out: tracks of
// sectrk sectors of seclen bytes, each track's logical sectors on the disk
// by a skew, boottrk reserved tracks, then the data area in blocks, whose
// first blocks hold the directory: maxdir entries of 32 bytes. An entry
// with a user number 0-15 is one extent of a file: the user, the name and
// type in seven bits a byte (the high bits are attributes), the extent
// number (EX, and S2 above it), CP/M 3's count of bytes in the last
// record (S1), the records in the last extent (RC), and the file's blocks,
// sixteen 8-bit or eight 16-bit numbers. Other entries are CP/M 3's and
// MP/M's: passwords (users 16-31), the disk's label (0x20) and, in every
// fourth entry, the time stamps of the three before it (0x21); 0xE5 is a
// free entry. Nothing read from the disk is trusted: every block number
// is checked against the disk before it is counted.
#include "platform/drive/fs/cpm.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive/shortname.h"

namespace dos {
namespace {

struct Format {
  const char* name;  // as cpmtools' diskdefs name it
  uint16_t seclen, sectrk, tracks;  // tracks counts both sides, laid out alternately
  uint16_t blocksize, maxdir;
  uint8_t boottrk;
  uint8_t dirblks;         // blocks kept for the directory; 0: those it fills
  uint8_t skew;            // the step from one logical sector to the next; 0 and 1: none
  const uint8_t* skewtab;  // else each logical sector's place on the track
  uint8_t first_id;        // the CPC's formats: the number of a track's first sector; 0: another
  const char* hint;        // the file-name extension that names this sector order
};

constexpr uint8_t kAppleDos[16] = {0, 6, 12, 3, 9, 15, 14, 5, 11, 2, 8, 7, 13, 4, 10, 1};
constexpr uint8_t kAppleProdos[16] = {0, 9, 3, 12, 6, 15, 1, 10, 4, 13, 7, 8, 2, 11, 5, 14};
constexpr uint8_t kMicrobee[10] = {1, 4, 7, 0, 3, 6, 9, 2, 5, 8};
constexpr uint8_t kIclComet[10] = {0, 3, 6, 9, 2, 5, 8, 1, 4, 7};

// The definitions, the common ones first: of two that read a disk alike,
// the first names it. The figures are those of cpmtools' diskdefs, but for
// the Xerox 820's and the Otrona Attache's, which it lacks.
const Format kFormats[] = {
    // name          seclen sectrk tracks block maxdir boot dirblks skew
    {"ibm-3740", 128, 26, 77, 1024, 64, 2, 0, 6, nullptr, 0, nullptr},
    {"kpii", 512, 10, 40, 1024, 64, 1, 4, 0, nullptr, 0, nullptr},
    {"kpiv", 512, 10, 80, 2048, 64, 1, 2, 0, nullptr, 0, nullptr},
    {"osborne1", 1024, 5, 40, 1024, 64, 3, 0, 0, nullptr, 0, nullptr},
    {"osb1sssd", 256, 10, 40, 2048, 64, 3, 0, 2, nullptr, 0, nullptr},
    {"osborne4", 1024, 5, 80, 2048, 128, 2, 0, 2, nullptr, 0, nullptr},
    {"cpcdata", 512, 9, 40, 1024, 64, 0, 0, 0, nullptr, 0xC1, nullptr},
    {"cpcsys", 512, 9, 40, 1024, 64, 2, 0, 0, nullptr, 0x41, nullptr},
    {"pcw", 512, 9, 40, 1024, 64, 1, 0, 0, nullptr, 0, nullptr},
    {"cf2dd", 512, 9, 160, 2048, 256, 1, 0, 0, nullptr, 0, nullptr},
    {"ibm-8ss", 512, 8, 40, 1024, 64, 1, 0, 0, nullptr, 0, nullptr},
    {"ibm-8ds", 512, 8, 40, 1024, 64, 1, 0, 0, nullptr, 0, nullptr},
    {"ibmpc-514ss", 512, 8, 40, 1024, 64, 1, 0, 0, nullptr, 0, nullptr},
    {"ibmpc-514ds", 512, 8, 80, 2048, 64, 2, 0, 0, nullptr, 0, nullptr},
    {"cpm86-720", 512, 9, 160, 2048, 256, 2, 0, 0, nullptr, 0, nullptr},
    {"cpm86-144feat", 512, 18, 160, 4096, 256, 2, 0, 0, nullptr, 0, nullptr},
    {"pc1.2m", 512, 30, 80, 4096, 256, 0, 0, 0, nullptr, 0, nullptr},
    {"apple-do", 256, 16, 35, 1024, 64, 3, 0, 0, kAppleDos, 0, "do"},
    {"apple-po", 256, 16, 35, 1024, 64, 3, 0, 0, kAppleProdos, 0, "po"},
    {"epsqx10", 512, 20, 40, 2048, 128, 2, 0, 0, nullptr, 0, nullptr},
    {"xerox820", 128, 18, 40, 1024, 32, 3, 0, 5, nullptr, 0, nullptr},
    {"attache", 512, 10, 80, 2048, 128, 2, 0, 0, nullptr, 0, nullptr},
    {"morsddd", 1024, 5, 40, 2048, 128, 2, 0, 3, nullptr, 0, nullptr},
    {"mordsdd", 1024, 5, 80, 2048, 128, 2, 0, 3, nullptr, 0, nullptr},
    {"dec_pro", 512, 10, 80, 2048, 128, 2, 0, 2, nullptr, 0, nullptr},
    {"v1050", 512, 10, 80, 2048, 128, 2, 0, 0, nullptr, 0, nullptr},
    {"microbee40", 512, 10, 80, 2048, 128, 2, 0, 0, kMicrobee, 0, nullptr},
    {"dreamdisk80", 512, 10, 160, 2048, 256, 2, 0, 0, kMicrobee, 0, nullptr},
    {"bw12", 256, 18, 40, 2048, 64, 2, 0, 0, nullptr, 0, nullptr},
    {"bw14", 256, 18, 80, 2048, 64, 2, 0, 0, nullptr, 0, nullptr},
    {"nsfd", 512, 10, 70, 2048, 64, 2, 0, 5, nullptr, 0, nullptr},
    {"mdsad175", 512, 10, 35, 1024, 64, 2, 0, 5, nullptr, 0, nullptr},
    {"mdsad350", 512, 10, 70, 2048, 64, 2, 0, 5, nullptr, 0, nullptr},
    {"mds-sd", 128, 26, 77, 1024, 64, 2, 0, 0, nullptr, 0, nullptr},
    {"mds-dd", 128, 52, 77, 2048, 128, 2, 0, 0, nullptr, 0, nullptr},
    {"heassdd8", 512, 16, 77, 2048, 128, 2, 0, 0, nullptr, 0, nullptr},
    {"td143ssdd8", 512, 9, 77, 1024, 64, 0, 0, 0, nullptr, 0, nullptr},
    {"lobo2", 256, 30, 77, 2048, 64, 2, 0, 0, nullptr, 0, nullptr},
    {"lobo3", 512, 17, 77, 2048, 64, 2, 0, 0, nullptr, 0, nullptr},
    {"zena", 256, 26, 77, 2048, 128, 2, 0, 9, nullptr, 0, nullptr},
    {"rm-sd", 128, 16, 40, 1024, 64, 3, 0, 3, nullptr, 0, nullptr},
    {"rm-dd", 512, 9, 40, 1024, 64, 3, 0, 5, nullptr, 0, nullptr},
    {"rm-qd", 512, 9, 80, 2048, 128, 3, 0, 5, nullptr, 0, nullptr},
    {"svi707", 256, 17, 40, 2048, 64, 3, 0, 0, nullptr, 0, nullptr},
    {"amp1", 512, 10, 40, 2048, 64, 2, 0, 0, nullptr, 0, nullptr},
    {"amp2", 512, 10, 80, 2048, 128, 2, 0, 0, nullptr, 0, nullptr},
    {"amp3", 1024, 5, 80, 2048, 128, 2, 0, 0, nullptr, 0, nullptr},
    {"amp4", 1024, 5, 160, 2048, 256, 2, 0, 0, nullptr, 0, nullptr},
    {"ampdsdd80", 1024, 5, 160, 2048, 128, 2, 0, 0, nullptr, 0, nullptr},
    {"zen7", 512, 8, 40, 1024, 128, 2, 0, 0, nullptr, 0, nullptr},
    {"zen8", 512, 8, 80, 2048, 256, 2, 0, 0, nullptr, 0, nullptr},
    {"icl-comet-525ss", 512, 10, 40, 1024, 64, 2, 0, 0, kIclComet, 0, nullptr},
    {"1715", 1024, 5, 40, 1024, 64, 3, 0, 0, nullptr, 0, nullptr},
    {"17153", 1024, 5, 160, 2048, 128, 4, 0, 0, nullptr, 0, nullptr},
    {"z9001", 1024, 5, 160, 2048, 192, 0, 0, 0, nullptr, 0, nullptr},
    {"pmc101", 1024, 5, 80, 2048, 128, 2, 0, 0, nullptr, 0, nullptr},
    {"p112", 512, 18, 160, 2048, 256, 2, 0, 0, nullptr, 0, nullptr},
    {"altdsdd", 512, 9, 160, 4096, 177, 2, 0, 0, nullptr, 0, nullptr},
    {"electroglas", 512, 10, 80, 2048, 256, 1, 0, 0, nullptr, 0, nullptr},
    {"nc200cpm", 512, 18, 80, 2048, 128, 2, 0, 0, nullptr, 0, nullptr},
    {"alpha", 256, 32, 40, 2048, 128, 2, 0, 0, nullptr, 0, nullptr},
    {"interak", 512, 20, 80, 4096, 256, 2, 0, 0, nullptr, 0, nullptr},
    {"fdd3000", 256, 16, 40, 1024, 128, 4, 0, 7, nullptr, 0, nullptr},
    {"fdd3000_2", 256, 16, 40, 1024, 128, 2, 0, 5, nullptr, 0, nullptr},
    {"scp624", 256, 16, 160, 2048, 128, 2, 0, 0, nullptr, 0, nullptr},
    {"scp640", 256, 16, 160, 2048, 128, 0, 0, 0, nullptr, 0, nullptr},
    {"scp780", 1024, 5, 160, 2048, 128, 2, 0, 0, nullptr, 0, nullptr},
    {"scp800", 1024, 5, 160, 2048, 128, 0, 0, 0, nullptr, 0, nullptr},
    {"HP25", 256, 16, 66, 1024, 128, 3, 0, 0, nullptr, 0, nullptr},
};
constexpr size_t kFormatCount = sizeof kFormats / sizeof *kFormats;

// The definition every probe reads by, chosen on the command line; -1: none.
int chosen = -1;

// A definition's figures as the reader uses them.
struct Layout {
  const Format* f = nullptr;
  uint32_t blocks = 0;      // of the data area, the directory's among them
  uint32_t dir_blocks = 0;  // the first ones, which no file may have
  bool wide = false;        // 16-bit block numbers, on a disk of more than 256 blocks
  uint32_t extents = 1;     // the logical extents of 16K one entry holds
  std::vector<uint16_t> skew;  // each logical sector's place on its track

  explicit Layout(const Format& fmt) : f(&fmt) {
    uint64_t data = uint64_t(fmt.tracks - fmt.boottrk) * fmt.sectrk * fmt.seclen;
    blocks = uint32_t(data / fmt.blocksize);
    wide = blocks > 256;
    uint32_t fills = (uint32_t(fmt.maxdir) * 32 + fmt.blocksize - 1) / fmt.blocksize;
    dir_blocks = std::max<uint32_t>(fmt.dirblks, fills);
    extents = std::max<uint32_t>(1, (wide ? 8u : 16u) * fmt.blocksize / 16384);
    skew.resize(fmt.sectrk);
    std::vector<bool> taken(fmt.sectrk);
    // Each step skew sectors on, or to the next free one when that is taken.
    for (unsigned i = 0, j = 0; i < fmt.sectrk; i++) {
      if (fmt.skewtab) {
        skew[i] = fmt.skewtab[i];
        continue;
      }
      while (taken[j]) j = (j + 1) % fmt.sectrk;
      skew[i] = uint16_t(j);
      taken[j] = true;
      j = (j + std::max<unsigned>(fmt.skew, 1)) % fmt.sectrk;
    }
  }
  uint64_t track_bytes() const { return uint64_t(f->sectrk) * f->seclen; }
  uint64_t disk_bytes() const { return track_bytes() * f->tracks; }
  uint32_t dir_bytes() const { return uint32_t(f->maxdir) * 32; }
  // Where the directory ends on the disk: the end of the track holding its
  // last sector.
  uint64_t dir_end() const {
    return (f->boottrk + (dir_bytes() + track_bytes() - 1) / track_bytes()) * track_bytes();
  }
};

// Reads n bytes of the data area from byte pos on, sector by sector
// through the skew.
bool read_data(Source& src, const Layout& l, uint64_t pos, uint8_t* buf, size_t n) {
  const Format& f = *l.f;
  while (n > 0) {
    uint64_t sector = pos / f.seclen, within = pos % f.seclen;
    uint64_t track = f.boottrk + sector / f.sectrk;
    uint64_t at = (track * f.sectrk + l.skew[sector % f.sectrk]) * f.seclen + within;
    size_t part = size_t(std::min<uint64_t>(n, f.seclen - within));
    if (!src.read(at, buf, part)) return false;
    pos += part, buf += part, n -= part;
  }
  return true;
}

// A file as its directory entries give it.
struct File {
  uint8_t user = 0;
  std::string name;    // "NAME.TYP", seven bits a character, blanks trimmed
  uint8_t attrib = 0;  // the DOS bits its first extent's attributes give
  uint32_t size = 0;
  bool dated = false;
  uint16_t fdate = 0, ftime = 0;
  // While the directory is read: its lowest and highest extent numbers,
  // the entry of the lowest, RC and S1 of the highest, and which of its
  // entries (extent number / extents an entry holds) were met.
  uint32_t low = UINT32_MAX, high = 0, low_slot = 0;
  uint8_t rc = 0, bc = 0;
  std::vector<uint32_t> entries;
};

// What the directory holds.
struct Catalogue {
  std::vector<File> files;  // in the order of their first entries
  std::string label;        // the label entry's name, "" for none
  uint32_t used = 0;        // blocks the files have
  bool sound = true;        // every entry held up
  // How far the directory looks written by CP/M itself, which takes the
  // first free entry for a new one and the first free block: one point
  // for no entry after one never used (all 0xE5; the stamps' entries
  // stand where they are), one for files that begin on the first block
  // after the directory. A definition that reads the disk's directory
  // from the wrong place, or too little of it, seldom scores both.
  int order = 0;
};

// Whether an entry's name and type are printable characters.
bool printable(const uint8_t* e) {
  for (int i = 1; i <= 11; i++) {
    uint8_t c = e[i] & 0x7F;
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// Whether a file's entry can be one: a printable name that does not begin
// with a blank, extent numbers and a record count in range.
bool entry_sound(const uint8_t* e) {
  return printable(e) && (e[1] & 0x7F) != ' ' && e[12] <= 31 && e[14] <= 63 && e[15] <= 128;
}

// A file's user and name as a key, without the attribute bits.
std::string file_key(uint8_t user, const uint8_t* e) {
  std::string key(1, char(user));
  for (int i = 1; i <= 11; i++) key += char(e[i] & 0x7F);
  return key;
}

// Seven-bit characters, trailing blanks dropped.
std::string trimmed(const uint8_t* p, int n) {
  std::string s;
  for (int i = 0; i < n; i++) s += char(p[i] & 0x7F);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// A CP/M 3 stamp, days from 31 December 1977 and the hour and minute in
// BCD, as DOS packs it; false for none, or a day DOS cannot hold (before
// 1980: a clock never set, as CP/M 3 came later; after 2107: the 0xE5 of
// a fresh directory, or noise), which no date would show truly.
bool stamp_date(const uint8_t* p, uint16_t& fdate, uint16_t& ftime) {
  uint32_t days = uint32_t(p[0] | p[1] << 8);
  if (days == 0) return false;
  // Days from 1 March of year 0, by 400-year eras, as civil calendars go.
  int64_t z = int64_t(days) + 2921 + 719468;  // 31 December 1977 is day 2921 from 1970
  int64_t era = z / 146097, doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
  int64_t day = doy - (153 * mp + 2) / 5 + 1, month = mp < 10 ? mp + 3 : mp - 9;
  int64_t year = yoe + era * 400 + (month <= 2);
  if (year < 1980 || year > 2107) return false;
  fdate = uint16_t((year - 1980) << 9 | month << 5 | day);
  auto figure = [](uint8_t b, int limit) {
    int v = (b >> 4) * 10 + (b & 15);
    return (b >> 4) > 9 || (b & 15) > 9 || v > limit ? -1 : v;
  };
  // An hour or minute that is no BCD figure leaves the time at midnight.
  int hour = figure(p[2], 23), minute = figure(p[3], 59);
  ftime = hour < 0 || minute < 0 ? 0 : uint16_t(hour << 11 | minute << 5);
  return true;
}

// What the entries of a file make of it: its size, records of 128 bytes
// to the end of its highest extent, the last record cut to S1 bytes where
// S1 counts them (1-127; 0 is a whole record); and its date, where every
// fourth entry holds stamps: the update stamp of its first entry, or
// without one (day 0) the creation stamp.
void finish(const uint8_t* d, const Layout& l, File& f) {
  uint32_t records = f.high * 128 + f.rc;
  f.size = records * 128;
  if (records > 0 && f.bc >= 1 && f.bc < 128) f.size -= 128 - f.bc;
  uint32_t slot = f.low_slot, group = slot | 3;
  if (slot % 4 == 3 || group >= l.f->maxdir || d[32 * size_t(group)] != 0x21) return;
  const uint8_t* p = d + 32 * size_t(group) + 1 + 10 * (slot % 4);
  f.dated = stamp_date(p[4] | p[5] ? p + 4 : p, f.fdate, f.ftime);
  if (!f.dated) f.fdate = f.ftime = 0;
}

// Reads the directory's entries into c. Unless lenient, a single entry
// that does not hold up fails the directory; leniently such an entry, and
// a block number out of range or had already, is passed over.
void parse(const uint8_t* d, const Layout& l, bool lenient, Catalogue& c) {
  c = Catalogue{};
  std::vector<bool> used(l.blocks);
  std::map<std::string, size_t> index;  // user and name, to the file
  std::vector<std::string> passwords;  // the files that have one
  bool labelled = false, blank_met = false, after_blank = false;
  uint32_t lowest = UINT32_MAX;
  for (uint32_t slot = 0; slot < l.f->maxdir && (lenient || c.sound); slot++) {
    const uint8_t* e = d + 32 * size_t(slot);
    uint8_t user = e[0];
    if (user != 0x21) {
      bool blank = std::all_of(e, e + 32, [](uint8_t b) { return b == 0xE5; });
      after_blank |= blank_met && !blank;
      blank_met |= blank;
    }
    if (user == 0xE5) continue;
    bool sound;
    if (user == 0x21) sound = slot % 4 == 3;                   // the stamps stand in every fourth entry
    else if (user == 0x20) sound = printable(e) && !labelled;  // one entry labels the disk
    else if (user >= 16) sound = user < 32 && printable(e);    // a password of user - 16's file
    else sound = entry_sound(e);
    if (!sound) {
      c.sound = false;
      continue;
    }
    if (user == 0x21) continue;
    if (user >= 16) {
      if (user < 32) passwords.push_back(file_key(user - 16, e));
      if (user == 0x20) {
        labelled = true;
        c.label = trimmed(e + 1, 11);
      }
      continue;
    }
    uint32_t extent = uint32_t(e[14]) * 32 + e[12], entry = extent / l.extents;
    auto [it, fresh] = index.try_emplace(file_key(user, e), c.files.size());
    if (fresh) {
      File f;
      f.user = user;
      f.name = trimmed(e + 1, 8);
      std::string type = trimmed(e + 9, 3);
      if (!type.empty()) f.name += "." + type;
      c.files.push_back(std::move(f));
    }
    File& f = c.files[it->second];
    // Two entries for one extent: the directory does not hold together.
    if (std::find(f.entries.begin(), f.entries.end(), entry) != f.entries.end()) {
      c.sound = false;
      continue;
    }
    f.entries.push_back(entry);
    int width = l.wide ? 2 : 1;
    for (int k = 16; k < 32; k += width) {
      uint32_t b = l.wide ? uint32_t(e[k] | e[k + 1] << 8) : e[k];
      if (b == 0) continue;
      if (b < l.dir_blocks || b >= l.blocks || used[b]) {
        c.sound = false;
        continue;
      }
      used[b] = true;
      c.used++;
      lowest = std::min(lowest, b);
    }
    if (extent < f.low) {
      f.low = extent, f.low_slot = slot;
      // t1' read-only, t2' system (hidden from CP/M's DIR as from DOS's),
      // t3' archived: backed up, which DOS tells the other way round.
      f.attrib = uint8_t((e[9] & 0x80 ? FA_RDONLY : 0) | (e[10] & 0x80 ? FA_SYSTEM | FA_HIDDEN : 0) |
                         (e[11] & 0x80 ? 0 : FA_ARCH));
    }
    if (extent >= f.high) f.high = extent, f.rc = e[15], f.bc = e[13];
  }
  for (const std::string& p : passwords)
    if (!index.count(p)) c.sound = false;  // a password of no file
  c.order = !after_blank + (lowest == l.dir_blocks);
  for (File& f : c.files) {
    finish(d, l, f);
    f.entries = {};
  }
}

// Reads the directory and takes it apart; false when it cannot be read,
// or, unless lenient, does not hold up.
bool load(Source& src, const Layout& l, bool lenient, Catalogue& c) {
  c = Catalogue{};
  std::vector<uint8_t> d(l.dir_bytes());
  if (!read_data(src, l, 0, d.data(), d.size())) return false;
  parse(d.data(), l, lenient, c);
  return lenient || c.sound;
}

class CpmVolume final : public Volume {
 public:
  CpmVolume(std::unique_ptr<Source> src, Layout l, bool lenient)
      : src_(std::move(src)), l_(std::move(l)), lenient_(lenient) {
    present_ = reload();
  }

  std::string filesystem() const override { return std::string("CP/M (") + l_.f->name + ")"; }

  bool list(const DirPath& dir, std::vector<DirEntry>& out) override {
    out.clear();
    std::vector<std::string> names;
    for (const std::string& p : dir) {
      if (p == ".") continue;
      if (p != "..") names.push_back(p);
      else if (names.empty()) return false;
      else names.pop_back();
    }
    if (!present_ || names.size() > 1) return false;
    int user = 0;
    if (names.size() == 1) {
      auto it = std::find_if(areas_.begin(), areas_.end(),
                             [&](const Area& a) { return same_dos_name(a.name, names[0].c_str()); });
      if (it == areas_.end()) return false;
      user = it->user;
    }
    out = lists_[user];
    return true;
  }

  // Counted in records of 128 bytes, a block's worth to a cluster: a block
  // of up to 16K keeps the product in 16 bits.
  bool free_space(dfree& out) override {
    if (!present_) return false;
    uint32_t total = l_.blocks - std::min(l_.blocks, l_.dir_blocks);
    out.df_total = uint16_t(std::min<uint32_t>(total, 65535));
    out.df_avail = uint16_t(std::min<uint32_t>(total - cat_.used, 65535));
    out.df_bsec = 128;
    out.df_sclus = uint16_t(l_.f->blocksize / 128);
    return true;
  }

  std::string label() override { return present_ ? cat_.label : ""; }

  // A floppy may have been changed: its directory is read afresh, by the
  // same definition.
  void refresh() override {
    src_->reopen();
    present_ = reload();
  }

 private:
  // A user area 1-15, the directory of the root that holds its files.
  struct Area {
    char name[13];
    int user;
  };

  // Reads the directory and lists each user area: its files in the order
  // of their first entries, and in the root (user 0) a directory USERn
  // after them for each other area that holds a file.
  bool reload() {
    for (auto& l : lists_) l.clear();
    areas_.clear();
    if (!load(*src_, l_, lenient_, cat_)) return false;
    std::array<bool, 16> held{};
    for (const File& f : cat_.files) held[f.user] = true;
    std::vector<std::string> areas;  // their names
    std::vector<int> users;          // and users
    for (int user = 1; user < 16; user++)
      if (held[user]) areas.push_back("USER" + std::to_string(user)), users.push_back(user);
    std::vector<std::string_view> names;
    std::vector<ShortName> shorts;
    std::vector<const File*> files;
    for (int user = 0; user < 16; user++) {
      // The root's areas are named before its files, so that an area keeps
      // "USERn" whatever the files of user 0 are called.
      size_t dirs = user == 0 ? areas.size() : 0;
      names.assign(areas.begin(), areas.begin() + long(dirs));
      files.clear();
      for (const File& f : cat_.files)
        if (f.user == user) files.push_back(&f), names.push_back(f.name);
      assign_short_names(names, shorts);
      for (size_t i = 0; i < files.size(); i++) {
        const File& f = *files[i];
        DirEntry e{};
        memcpy(e.name, shorts[dirs + i].data(), sizeof e.name);
        e.attrib = f.attrib;
        e.fsize = f.size;
        e.long_name = f.name;
        e.dated = f.dated;
        e.fdate = f.fdate, e.ftime = f.ftime;
        lists_[user].push_back(std::move(e));
      }
      for (size_t i = 0; i < dirs; i++) {
        DirEntry e{};
        memcpy(e.name, shorts[i].data(), sizeof e.name);
        e.attrib = FA_DIREC;
        e.dated = false;
        lists_[0].push_back(e);
        Area a;
        memcpy(a.name, shorts[i].data(), sizeof a.name);
        a.user = users[i];
        areas_.push_back(a);
      }
    }
    return true;
  }

  std::unique_ptr<Source> src_;
  Layout l_;
  bool lenient_;
  bool present_ = false;
  Catalogue cat_;
  std::array<std::vector<DirEntry>, 16> lists_;  // each user area's entries; the root's with the areas
  std::vector<Area> areas_;
};

// The extension of a path's file name, lower case, beneath a compressor's
// (".po" of "disk.po.gz"); "" for none.
std::string name_hint(const char* path) {
  if (!path) return "";
  std::string name = path;
  name.erase(0, name.find_last_of('/') + 1);
  for (char& ch : name) ch = char(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  auto extension = [&] {
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
  };
  std::string ext = extension();
  if (ext == "gz" || ext == "xz" || ext == "bz2" || ext == "zip" || ext == "7z") {
    name.erase(name.size() - ext.size() - 1);
    ext = extension();
  }
  return ext;
}

// How well the disk's geometry fits a definition: -1 not at all, 1 its
// size exactly, 0 nearly: a raw image or a decoded disk longer by less
// than four tracks (a copier's trailer, tracks read past the format's
// last), or a decoded disk that ends early (an image that recorded fewer
// cylinders). A decoded disk's sectors must be the definition's size; one
// numbered as only the CPC numbers them (from 0xC1 on a data disk, 0x41
// on a system disk) is a CPC disk of that kind, and a CPC definition
// reads no other.
int geometry_fit(const Layout& l, const Source& src) {
  const image::Raw* d = src.decoded();
  bool shaped = d && d->sector;
  if (shaped && d->sector != l.f->seclen) return -1;
  if (shaped && (l.f->first_id || d->first == 0x41 || d->first == 0xC1) && d->first != l.f->first_id) return -1;
  uint64_t size = src.size(), full = l.disk_bytes();
  if (size == full) return 1;
  bool near = (size > full && size - full < 4 * l.track_bytes()) || (shaped && size < full && size >= l.dir_end());
  return near ? 0 : -1;
}

// Of the definitions whose directory holds up on the disk, the best by the
// file's name, the geometry's fit, the directory's order, the files found
// and the table's order; -1 when there is none.
// True when every byte of the data area from pos on is 0xE5, as a fresh
// format leaves it.
bool blank_from(Source& src, const Layout& l, uint64_t pos) {
  uint8_t buf[512];
  for (uint64_t end = uint64_t(l.blocks) * l.f->blocksize; pos < end;) {
    size_t n = size_t(std::min<uint64_t>(sizeof buf, end - pos));
    if (!read_data(src, l, pos, buf, n)) return false;
    if (std::any_of(buf, buf + n, [](uint8_t b) { return b != 0xE5; })) return false;
    pos += n;
  }
  return true;
}

// A directory without a single entry (every byte 0xE5) holds up only over a
// data area as blank as itself: over data no entry accounts for, it is
// another disk's filler where CP/M's directory would lie.
bool empty_over_data(Source& src, const Layout& l, const Catalogue& c) {
  if (!c.files.empty()) return false;
  std::vector<uint8_t> d(l.dir_bytes());
  if (!read_data(src, l, 0, d.data(), d.size())) return true;
  if (std::any_of(d.begin(), d.end(), [](uint8_t b) { return b != 0xE5; })) return false;  // deleted entries
  return !blank_from(src, l, d.size());
}

int best_format(Source& src, const std::string& hint) {
  int best = -1;
  std::array<size_t, 4> best_rank{};
  for (size_t i = 0; i < kFormatCount; i++) {
    Layout l(kFormats[i]);
    int fit = geometry_fit(l, src);
    Catalogue c;
    if (fit < 0 || !load(src, l, false, c) || empty_over_data(src, l, c)) continue;
    std::array<size_t, 4> rank{kFormats[i].hint && hint == kFormats[i].hint, size_t(fit), size_t(c.order),
                               c.files.size()};
    if (best < 0 || rank > best_rank) best = int(i), best_rank = rank;
  }
  return best;
}

}  // namespace

std::unique_ptr<Volume> probe_cpm(Medium& m) {
  if (!m.bytes) return nullptr;
  if (chosen >= 0) {
    Layout l(kFormats[chosen]);
    if (m.bytes->size() < l.dir_end()) return nullptr;
    return std::make_unique<CpmVolume>(std::move(m.bytes), std::move(l), true);
  }
  std::string hint = name_hint(m.path);
  if (int best = best_format(*m.bytes, hint); best >= 0)
    return std::make_unique<CpmVolume>(std::move(m.bytes), Layout(kFormats[best]), false);
  return nullptr;
}

bool choose_cpm_format(const char* name) {
  if (!name) {
    chosen = -1;
    return true;
  }
  for (size_t i = 0; i < kFormatCount; i++)
    if (strcmp(kFormats[i].name, name) == 0) {
      chosen = int(i);
      return true;
    }
  return false;
}

}  // namespace dos
