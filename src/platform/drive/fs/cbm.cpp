// Commodore DOS volumes. A disk is a run of 256-byte blocks, track by track
// from track 1, sector 0 first; the first two bytes of a block link it to
// the next of its chain (track, sector), track 0 ending it. The directory
// track (18; 40 on the 1581) holds the header with the disk's name and ID,
// the BAM (for each track, its free blocks and a bit for each sector) and
// the directory: a chain of blocks of eight 32-byte entries, each a file's
// type, first block, name in PETSCII padded with shifted spaces, and its
// length in blocks. Nothing read from the disk is trusted: a link outside
// the disk or back into the chain ends the directory there.
#include "platform/drive/fs/cbm.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/cp437.h"
#include "platform/drive/shortname.h"

namespace dos {
namespace {

constexpr size_t kBlock = 256;
constexpr uint8_t kPad = 0xA0;  // the shifted space that pads names

enum Model { k1541, k1571, k1581 };
const char* const kModelNames[] = {"1541", "1571", "1581"};

// One size of image: the drive whose disk it holds, its tracks and blocks,
// and whether an error byte for each block follows the blocks, as copiers
// that met bad sectors write it.
struct Shape {
  Model model;
  unsigned tracks;
  unsigned blocks;
  bool errors;
  uint64_t size() const { return uint64_t(blocks) * (kBlock + (errors ? 1 : 0)); }
};

const Shape kShapes[] = {
    {k1541, 35, 683, false},  {k1541, 35, 683, true},  {k1541, 40, 768, false},  {k1541, 40, 768, true},
    {k1571, 70, 1366, false}, {k1571, 70, 1366, true}, {k1581, 80, 3200, false}, {k1581, 80, 3200, true},
};

// Sectors on a track: the 1541's four speed zones, which the 1571's second
// side (tracks 36-70) repeats; forty on every track of the 1581.
unsigned sectors_on(Model m, unsigned track) {
  if (m == k1581) return 40;
  if (m == k1571 && track > 35) track -= 35;
  return track <= 17 ? 21 : track <= 24 ? 19 : track <= 30 ? 18 : 17;
}

// Where a disk's blocks lie in its image.
struct Layout {
  Shape shape{};
  std::array<uint16_t, 82> first{};  // track t's first block, t = 1 .. tracks + 1
  std::vector<uint8_t> errors;       // one a block, when the image has them

  unsigned dir_track() const { return shape.model == k1581 ? 40 : 18; }
  bool valid(unsigned track, unsigned sector) const {
    return track >= 1 && track <= shape.tracks && sector < sectors_on(shape.model, track);
  }
  unsigned index(unsigned track, unsigned sector) const { return first[track] + sector; }
};

// Reads a block. False for one outside the disk, one whose error byte
// tells of anything but success (0 is "none recorded", 1 "no error"), or a
// failed read.
bool read_block(Source& src, const Layout& l, unsigned track, unsigned sector, uint8_t* buf) {
  if (!l.valid(track, sector)) return false;
  unsigned i = l.index(track, sector);
  if (!l.errors.empty() && l.errors[i] > 1) return false;
  return src.read(uint64_t(i) * kBlock, buf, kBlock);
}

// The BAM's count for a track, no more than the track has blocks.
unsigned track_free(Model m, unsigned track, uint8_t stored) {
  return std::min(unsigned(stored), sectors_on(m, track));
}

// The set bits among the first n of a little-endian bit map.
unsigned set_bits(const uint8_t* map, unsigned n) {
  unsigned k = 0;
  for (unsigned i = 0; i < n; i++) k += map[i / 8] >> (i % 8) & 1;
  return k;
}

// The layout of a Commodore disk on the source: a shape of its size whose
// header and BAM hold together. For the 1541 and 1571, block 18/0 links to
// the directory track and no track has more blocks free than it has; for
// the 1581, the header 40/0 links to its track and both BAM blocks 40/1 and
// 40/2 hold the DOS version beside its complement, with sound counts: the
// other 800K disks (Macintosh, ProDOS, CP/M) never have all of that.
bool find_layout(Source& src, Layout& out) {
  const Shape* shape = nullptr;
  for (const Shape& s : kShapes)
    if (s.size() == src.size()) shape = &s;
  if (!shape) return false;
  Layout l;
  l.shape = *shape;
  l.first[1] = 0;
  for (unsigned t = 1; t <= shape->tracks; t++) l.first[t + 1] = uint16_t(l.first[t] + sectors_on(shape->model, t));
  if (shape->errors) {
    l.errors.resize(shape->blocks);
    if (!src.read(uint64_t(shape->blocks) * kBlock, l.errors.data(), shape->blocks)) return false;
  }
  uint8_t b[kBlock];
  unsigned dir = l.dir_track();
  if (!read_block(src, l, dir, 0, b) || b[0] != dir) return false;
  if (shape->model != k1581) {
    for (unsigned t = 1; t <= 35; t++)
      if (b[4 * t] > sectors_on(shape->model, t)) return false;
  } else {
    for (unsigned k = 1; k <= 2; k++) {
      if (!read_block(src, l, dir, k, b) || (b[2] ^ b[3]) != 0xFF) return false;
      for (unsigned i = 0; i < 40; i++)
        if (b[16 + 6 * i] > 40) return false;
    }
  }
  out = std::move(l);
  return true;
}

// PETSCII as the C64's upper-case set shows it, with one choice of ours:
// the letters of the other set ($C1-$DA, and again $61-$7A) are read as
// capitals too, not as the card suits and lines that set draws there. A
// name typed in lower-case mode, or written by a PC tool or by GEOS, then
// reads as it was meant; the price is the graphics of those codes in
// directory art. Controls (colours, cursor moves, $0D) are no character
// of the name and show as U+FFFD; the shifted space shows as a blank.
char32_t petscii(uint8_t c) {
  // The lines of $60 and $7B-$7F, shown again at $C0 and $DB-$DF.
  static constexpr char32_t kLines[6] = {0x2500, 0x253C, 0x1FB8C, 0x2502, 0x03C0, 0x25E5};
  // The blocks and corners of $A0-$BF, shown again at $E0-$FE.
  static constexpr char32_t kBlocks[32] = {
      0x0020,  0x258C, 0x2584,  0x2594,  0x2581,  0x258F, 0x2592,  0x2595,   // A0-A7
      0x1FB8F, 0x25E4, 0x1FB87, 0x251C,  0x2597,  0x2514, 0x2510,  0x2582,   // A8-AF
      0x250C,  0x2534, 0x252C,  0x2524,  0x258E,  0x258D, 0x1FB88, 0x1FB82,  // B0-B7
      0x1FB83, 0x2583, 0x1FB7F, 0x2596,  0x259D,  0x2518, 0x2598,  0x259A,   // B8-BF
  };
  static constexpr char32_t kSigns[5] = {'[', 0x00A3, ']', 0x2191, 0x2190};  // [ £ ] ↑ ←
  if (c < 0x20 || (c >= 0x80 && c < 0xA0)) return 0xFFFD;
  if (c == 0xFF) return 0x03C0;  // π, as at $7E
  if (c >= 0xE0) c = uint8_t(c - 0x40);
  else if (c >= 0xC0) c = uint8_t(c - 0x60);
  if (c < 0x5B) return c;  // the blank, digits, punctuation, @ and A-Z, as in ASCII
  if (c < 0x60) return kSigns[c - 0x5B];
  if (c >= 0x61 && c <= 0x7A) return char32_t(c - 0x20);
  if (c < 0x80) return kLines[c == 0x60 ? 0 : c - 0x7A];
  return kBlocks[c - 0xA0];
}

// The bytes of a name up to the first shifted space, at most n.
std::string_view name_bytes(const uint8_t* p, size_t n) {
  size_t len = 0;
  while (len < n && p[len] != kPad) len++;
  return {reinterpret_cast<const char*>(p), len};
}

std::string petscii_to_utf8(std::string_view s) {
  std::string out;
  for (char ch : s) append_utf8(out, petscii(static_cast<uint8_t>(ch)));
  return out;
}

// A name in code page 437, as a label is shown: "_" for a character the
// code page lacks, or one of its control codes; trailing blanks dropped.
std::string petscii_to_cp437(std::string_view s) {
  std::string out;
  for (char ch : s) {
    char32_t u = petscii(static_cast<uint8_t>(ch));
    int c = u < 0x7F ? int(u) : unicode_to_cp437(u);
    out += char(c < 0x20 ? '_' : c);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A file type's letters, as a directory listing names them; null for a
// type no drive knows. CBM is the 1581's partition.
const char* type_letters(uint8_t type) {
  static const char* const kTypes[] = {"DEL", "SEQ", "PRG", "USR", "REL", "CBM"};
  unsigned t = type & 0x0F;
  return t < 6 ? kTypes[t] : nullptr;
}

// True when a PETSCII name ends in an extension of its own: a dot, not the
// first character, then one to three letters ("NOTES.TXT"; not "GAME V1.2").
bool own_extension(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot - 1 > 3 || dot + 1 == name.size()) return false;
  for (char ch : name.substr(dot + 1))
    if (char32_t u = petscii(static_cast<uint8_t>(ch)); u < 'A' || u > 'Z') return false;
  return true;
}

class CbmVolume final : public Volume {
 public:
  CbmVolume(std::unique_ptr<Source> src, Layout l) : src_(std::move(src)), l_(std::move(l)) {}

  std::string filesystem() const override { return std::string("Commodore DOS ") + kModelNames[l_.shape.model]; }

  // The directory as the drive lists it: every entry whose type byte is
  // not 0, in disk order. A scratched file's entry has type 0; an unclosed
  // ("splat") file is listed, as the drive lists it, with its blocks. The
  // chain is followed from its first block (18/1, 40/3 on the 1581) as the
  // drive follows it, each block once: a link back into the chain, outside
  // the disk, or to a block that cannot be read ends it there.
  bool list(const DirPath& dir, std::vector<DirEntry>& out) override {
    out.clear();
    if (!present_ || !dir.empty()) return false;
    struct File {
      uint8_t type;
      uint16_t blocks;
      std::string name;  // as a host name: the file's own, and its type's letters when it has no extension
      std::string own;   // the file's own, in UTF-8
    };
    std::vector<File> files;
    std::vector<bool> seen(l_.shape.blocks);
    unsigned track = l_.dir_track(), sector = l_.shape.model == k1581 ? 3 : 1;
    uint8_t b[kBlock];
    for (bool first = true; l_.valid(track, sector) && !seen[l_.index(track, sector)]; first = false) {
      seen[l_.index(track, sector)] = true;
      if (!read_block(*src_, l_, track, sector, b)) {
        if (first) return false;
        break;
      }
      for (size_t k = 0; k < 8; k++) {
        const uint8_t* e = b + 32 * k + 2;
        if (e[0] == 0) continue;
        File f;
        f.type = e[0];
        f.blocks = le16(e + 28);
        std::string_view raw = name_bytes(e + 3, 16);
        f.own = petscii_to_utf8(raw);
        f.name = f.own;
        if (const char* t = type_letters(f.type); t && !own_extension(raw)) f.name = f.name + "." + t;
        files.push_back(std::move(f));
      }
      if (b[0] == 0) break;
      track = b[0], sector = b[1];
    }
    names_.clear();
    for (const File& f : files) names_.emplace_back(f.name);
    assign_short_names(names_, shorts_);
    out.resize(files.size());
    for (size_t i = 0; i < files.size(); i++) {
      DirEntry& d = out[i];
      std::copy(shorts_[i].begin(), shorts_[i].end(), d.name);
      d.attrib = files[i].type & 0x40 ? FA_RDONLY : 0;  // locked
      d.ftime = d.fdate = 0;
      d.fsize = uint32_t(files[i].blocks) * 254;  // the bytes a block holds past its link
      d.long_name = std::move(files[i].own);
      d.dated = false;
    }
    return true;
  }

  // BLOCKS FREE as the drive counts it: the BAM's free counts of every
  // track but the directory's. A 40-track 1541 disk adds tracks 36-40 where
  // a 40-track DOS keeps them; a double-sided 1571 disk adds its second
  // side. A block is 254 bytes of a file.
  bool free_space(dfree& out) override {
    uint8_t b[kBlock];
    unsigned dir = l_.dir_track(), avail = 0, total = 0;
    Model m = l_.shape.model;
    if (!present_ || !read_block(*src_, l_, dir, m == k1581 ? 1 : 0, b)) return false;
    if (m == k1581) {
      for (unsigned t = 1; t <= 80; t++) {
        if (t == 41 && !read_block(*src_, l_, dir, 2, b)) return false;
        if (t != dir) avail += track_free(m, t, b[16 + 6 * ((t - 1) % 40)]), total += 40;
      }
    } else {
      for (unsigned t = 1; t <= 35; t++)
        if (t != dir) avail += track_free(m, t, b[4 * t]), total += sectors_on(m, t);
      if (l_.shape.tracks == 40) {
        unsigned extra = forty_tracks_free(b);
        avail += extra;
        total += extra ? 5 * 17 : 0;
      } else if (m == k1571 && (b[3] & 0x80)) {
        avail += second_side_free(b);
        total += 683;
      }
    }
    out.df_avail = uint16_t(avail);
    out.df_total = uint16_t(total);
    out.df_bsec = 254;
    out.df_sclus = 1;
    return true;
  }

  // The disk's name from the header: 18/0 at $90, 40/0 at $04.
  std::string label() override {
    uint8_t b[kBlock];
    if (!present_ || !read_block(*src_, l_, l_.dir_track(), 0, b)) return "";
    return petscii_to_cp437(name_bytes(b + (l_.shape.model == k1581 ? 0x04 : 0x90), 16));
  }

  // The two-character disk ID the header carries beside the name, which
  // the drive checks to see a disk was changed.
  std::string serial() override {
    uint8_t b[kBlock];
    if (!present_ || !read_block(*src_, l_, l_.dir_track(), 0, b)) return "";
    const uint8_t* id = b + (l_.shape.model == k1581 ? 0x16 : 0xA2);
    return petscii_to_cp437({reinterpret_cast<const char*>(id), 2});
  }

  // The image may have been changed: the disk is looked for again, and
  // without one the drive holds no disk until the next refresh.
  void refresh() override {
    src_->reopen();
    Layout l;
    present_ = find_layout(*src_, l);
    if (present_) l_ = std::move(l);
  }

 private:
  // Tracks 36-40 of a 40-track 1541 disk, which the 1541's own DOS never
  // uses: the BAM entries that SpeedDOS ($C0) or DolphinDOS ($AC) keep for
  // them in block 18/0, the first whose five counts each agree with their
  // maps and are not all 0; else none.
  static unsigned forty_tracks_free(const uint8_t* bam) {
    for (size_t at : {0xC0, 0xAC}) {
      unsigned n = 0;
      bool agree = true;
      for (unsigned i = 0; i < 5; i++) {
        const uint8_t* e = bam + at + 4 * i;
        agree = agree && e[0] == set_bits(e + 1, 17);
        n += e[0];
      }
      if (agree && n > 0) return n;
    }
    return 0;
  }

  // The second side of a 1571 disk, tracks 36-70: the 1571 keeps their
  // free counts at the end of block 18/0 ($DD-$FF) and their maps in block
  // 53/0, three bytes a track. Some tools write the counts into 53/0 at the
  // same place instead: the counts that agree with the maps are taken,
  // else the 1571's own.
  unsigned second_side_free(const uint8_t* bam) {
    uint8_t maps[kBlock];
    const uint8_t* counts = bam + 0xDD;
    if (read_block(*src_, l_, 53, 0, maps)) {
      auto agree = [&](const uint8_t* c) {
        for (unsigned i = 0; i < 35; i++)
          if (c[i] != set_bits(maps + 3 * i, sectors_on(k1571, 36 + i))) return false;
        return true;
      };
      if (!agree(counts) && agree(maps + 0xDD)) counts = maps + 0xDD;
    }
    unsigned n = 0;
    for (unsigned i = 0; i < 35; i++) n += track_free(k1571, 36 + i, counts[i]);
    return n;
  }

  std::unique_ptr<Source> src_;
  Layout l_;
  bool present_ = true;
  // Scratch reused by list().
  std::vector<std::string_view> names_;
  std::vector<ShortName> shorts_;
};

}  // namespace

std::unique_ptr<Volume> probe_cbm(Medium& m) {
  Layout l;
  if (!m.bytes || !find_layout(*m.bytes, l)) return nullptr;
  return std::make_unique<CbmVolume>(std::move(m.bytes), std::move(l));
}

}  // namespace dos
