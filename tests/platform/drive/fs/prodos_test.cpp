// ProDOS volumes, written by the tests' own writer from the published
// layout: 5¼" disks in either order of sectors, 800K disks in blocks, bare
// or in a 2IMG file. Every file kind (seedling, sapling, sparse tree,
// forked), subdirectories over several blocks, types, case bits, dates;
// the bitmap's free blocks, the volume name; damaged directories listed as
// far as they go, or not at all.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/drive/drive.h"
#include "platform/drive/fs/prodos.h"
#include "platform/drive/source.h"
#include "support/apple_disks.h"
#include "support/tree.h"

namespace {

using fjtest::prodos_date;
using fjtest::prodos_time;
using fjtest::ProdosDisk;
using fjtest::Tree;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t k1991 = (11 << 9) | (4 << 5) | 9, kNoon = (12 << 11) | (34 << 5);

// The sample volume, and where its directories are.
struct Sample {
  ProdosDisk d;
  uint16_t games = 0, deep = 0;
  uint8_t* games_entry = nullptr;

  explicit Sample(unsigned blocks = 280) : d("SAMPLE", blocks) {
    d.file(ProdosDisk::kRoot, "PRODOS", 0xFF, 500);
    d.file(ProdosDisk::kRoot, "BASIC.SYSTEM", 0xFF, 10000);
    d.file(ProdosDisk::kRoot, "STARTUP", 0xFC, 0);
    d.file(ProdosDisk::kRoot, "BIG.FILE", 0x06, 200000);
    d.file(ProdosDisk::kRoot, "ODD", 0xF5, 7);
    uint8_t* gone = d.file(ProdosDisk::kRoot, "GONE", 0x04, 10);
    gone[0] &= 0x0F;  // deleted: storage type 0, the name left
    uint8_t* mixed = d.file(ProdosDisk::kRoot, "MIXED.CASE", 0x04, 20);
    ProdosDisk::put16(mixed + 0x1C, 0x8000 | 0x4000 >> 1 | 0x4000 >> 2 | 0x4000 >> 3 | 0x4000 >> 4 | 0x4000 >> 7 |
                                        0x4000 >> 8 | 0x4000 >> 9);
    d.file(ProdosDisk::kRoot, "LOCKED", 0x04, 30)[0x1E] = 0x21;
    d.forked(ProdosDisk::kRoot, "FORKED", 0xC1, 100, 300);
    games = d.mkdir(ProdosDisk::kRoot, "GAMES");
    games_entry = d.block(ProdosDisk::kRoot) + 4 + 39 * 10;
    for (int i = 1; i <= 14; i++) d.file(games, "LEVEL" + std::to_string(i), 0x06, uint32_t(i * 100));
    deep = d.mkdir(games, "DEEP", 2);
    d.file(deep, "INNER", 0xB3, 1234, prodos_date(3, 1, 2), prodos_time(0, 5));
  }
};

struct Row {
  std::string dir, name, long_name;
  uint32_t size;
  uint8_t attrib;
};

std::vector<Row> sample_rows() {
  std::vector<Row> rows = {
      {"", "PRODOS.SYS", "PRODOS", 500, 0},
      {"", "BASIC~1.SYS", "BASIC.SYSTEM", 10000, 0},
      {"", "STARTUP.BAS", "STARTUP", 0, 0},
      {"", "BIG~1.FIL", "BIG.FILE", 200000, 0},
      {"", "ODD.$F5", "ODD", 7, 0},
      {"", "MIXED~1.CAS", "Mixed.Case", 20, 0},
      {"", "LOCKED.TXT", "LOCKED", 30, dos::FA_RDONLY},
      {"", "FORKED.PIC", "FORKED", 400, 0},
      {"", "GAMES", "GAMES", 0, dos::FA_DIREC},
  };
  for (int i = 1; i <= 14; i++) {
    std::string name = "LEVEL" + std::to_string(i);
    rows.push_back({"GAMES", name + ".BIN", name, uint32_t(i * 100), 0});
  }
  rows.push_back({"GAMES", "DEEP", "DEEP", 0, dos::FA_DIREC});
  rows.push_back({"GAMES\\DEEP", "INNER.S16", "INNER", 1234, 0});
  return rows;
}

// Every entry of the tree, each directory's in its own order, the
// subdirectories walked after their parent's files.
void walk(dos::Volume& v, const dos::DirPath& at, std::vector<dos::DirEntry>& out, std::vector<std::string>& dirs) {
  std::vector<dos::DirEntry> es;
  ASSERT_TRUE(v.list(at, es)) << at.size();
  std::string here;
  for (const auto& c : at) here += (here.empty() ? "" : "\\") + c;
  for (const auto& e : es) out.push_back(e), dirs.push_back(here);
  for (const auto& e : es)
    if (e.attrib & dos::FA_DIREC) {
      dos::DirPath sub = at;
      sub.push_back(e.name);
      walk(v, sub, out, dirs);
    }
}

std::unique_ptr<dos::Volume> open_image(const Tree& t, const std::string& name, const Bytes& bytes) {
  fjtest::write_file(t / name, std::string(bytes.begin(), bytes.end()));
  return dos::open_drive((t / name).c_str());
}

struct Image {
  const char* what;
  const char* name;
  unsigned blocks;
  Bytes (*make)(ProdosDisk&);
};
const Image kImages[] = {
    {"ProDOS order", "disk.po", 280, [](ProdosDisk& d) { return d.prodos_order(); }},
    {"DOS order", "disk.do", 280, [](ProdosDisk& d) { return d.dos_order(); }},
    {"DOS order, .dsk", "disk.dsk", 280, [](ProdosDisk& d) { return d.dos_order(); }},
    {"DOS order named .po", "disk.po", 280, [](ProdosDisk& d) { return d.dos_order(); }},
    {"ProDOS order, .dsk", "disk.dsk", 280, [](ProdosDisk& d) { return d.prodos_order(); }},
    {"2IMG, ProDOS order", "disk.2mg", 280, [](ProdosDisk& d) { return fjtest::two_img(d.prodos_order(), 1); }},
    {"2IMG, DOS order", "disk.2mg", 280, [](ProdosDisk& d) { return fjtest::two_img(d.dos_order(), 0); }},
    {"800K", "disk.po", 1600, [](ProdosDisk& d) { return d.prodos_order(); }},
    {"800K 2IMG", "disk.2mg", 1600, [](ProdosDisk& d) { return fjtest::two_img(d.prodos_order(), 1); }},
};

void PrintTo(const Image& i, std::ostream* os) { *os << i.what; }

class ProdosImage : public ::testing::TestWithParam<Image> {};

TEST_P(ProdosImage, ListsTheTree) {
  Tree t;
  Sample s(GetParam().blocks);
  auto v = open_image(t, GetParam().name, GetParam().make(s.d));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->filesystem(), "ProDOS");
  std::vector<dos::DirEntry> es;
  std::vector<std::string> dirs;
  walk(*v, {}, es, dirs);
  std::vector<Row> want = sample_rows();
  ASSERT_EQ(es.size(), want.size());
  for (size_t i = 0; i < es.size(); i++) {
    SCOPED_TRACE(want[i].long_name);
    EXPECT_EQ(dirs[i], want[i].dir);
    EXPECT_EQ(es[i].name, want[i].name);
    EXPECT_EQ(es[i].long_name, want[i].long_name);
    EXPECT_EQ(es[i].fsize, want[i].size);
    EXPECT_EQ(es[i].attrib, want[i].attrib);
    bool inner = want[i].dir == "GAMES\\DEEP";
    EXPECT_TRUE(es[i].dated);
    EXPECT_EQ(es[i].fdate, inner ? (23 << 9) | (1 << 5) | 2 : k1991);
    EXPECT_EQ(es[i].ftime, inner ? 5 << 5 : kNoon);
  }
  EXPECT_FALSE(v->list({"PRODOS.SYS"}, es));  // a file
  EXPECT_FALSE(v->list({"NONE"}, es));
  EXPECT_TRUE(v->list({"games", ".", "DEEP", ".."}, es));  // folded as DOS folds them
  EXPECT_EQ(es.size(), 15u);
}

// The free blocks by the bitmap, the volume's name, no serial number.
TEST_P(ProdosImage, FreeSpaceAndLabel) {
  Tree t;
  Sample s(GetParam().blocks);
  auto v = open_image(t, GetParam().name, GetParam().make(s.d));
  ASSERT_TRUE(v);
  dos::dfree df;
  ASSERT_TRUE(v->free_space(df));
  EXPECT_EQ(df.df_avail, s.d.free_blocks());
  EXPECT_EQ(df.df_total, GetParam().blocks);
  EXPECT_EQ(df.df_bsec, 512);
  EXPECT_EQ(df.df_sclus, 1);
  EXPECT_EQ(v->label(), "SAMPLE");
  EXPECT_EQ(v->serial(), "");
}

INSTANTIATE_TEST_SUITE_P(Images, ProdosImage, ::testing::ValuesIn(kImages));

// A blank volume: all free but the boot blocks, the directory and the
// bitmap; the name with GS/OS's case bits, or without.
TEST(Prodos, BlankVolumesAndTheirNames) {
  struct Case {
    unsigned blocks;
    uint16_t cases;
    const char* label;
    unsigned free;
  };
  for (const Case& c :
       {Case{280, 0, "MY.DISK", 273}, Case{280, 0x8000 | 0x2000 | 0x1000 | 0x0400 | 0x0200 | 0x0100, "My.Disk", 273},
        Case{280, 0x2000, "MY.DISK", 273}, Case{65535, 0, "MY.DISK", 65535 - 22}}) {
    ProdosDisk d("MY.DISK", c.blocks);
    ProdosDisk::put16(d.block(2) + 0x1A, c.cases);
    Tree t;
    auto v = open_image(t, "blank.po", d.prodos_order());
    ASSERT_TRUE(v) << c.blocks;
    std::vector<dos::DirEntry> es;
    EXPECT_TRUE(v->list({}, es));
    EXPECT_TRUE(es.empty());
    EXPECT_EQ(v->label(), c.label);
    dos::dfree df;
    ASSERT_TRUE(v->free_space(df));
    EXPECT_EQ(df.df_avail, c.free);
    EXPECT_EQ(df.df_total, c.blocks);
  }
}

// ProDOS's years 0-39 are 2000-2039, 40-99 the 1900s, and 100-127, as
// some programs write them, 2000-2027; a date of 0, or one DOS cannot hold
// (before 1980), is none. A month or day that is none is kept as stored.
TEST(Prodos, Dates) {
  struct Case {
    uint16_t date, time;
    bool dated;
    uint16_t fdate, ftime;
  };
  const Case cases[] = {
      {prodos_date(91, 4, 9), prodos_time(12, 34), true, k1991, kNoon},
      {prodos_date(80, 1, 1), prodos_time(0, 0), true, (0 << 9) | (1 << 5) | 1, 0},
      {prodos_date(99, 12, 31), prodos_time(23, 59), true, (19 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5)},
      {prodos_date(0, 1, 1), prodos_time(1, 2), true, (20 << 9) | (1 << 5) | 1, (1 << 11) | (2 << 5)},
      {prodos_date(39, 6, 15), 0, true, (59 << 9) | (6 << 5) | 15, 0},
      {prodos_date(100, 2, 3), 0, true, (20 << 9) | (2 << 5) | 3, 0},
      {prodos_date(127, 2, 3), 0, true, (47 << 9) | (2 << 5) | 3, 0},
      {prodos_date(91, 13, 0), 0, true, (11 << 9) | (13 << 5) | 0, 0},
      {0, prodos_time(12, 0), false, 0, 0},
      {prodos_date(40, 1, 1), 0, false, 0, 0},
      {prodos_date(79, 12, 31), 0, false, 0, 0},
  };
  ProdosDisk d("DATES");
  for (size_t i = 0; i < std::size(cases); i++)
    d.file(ProdosDisk::kRoot, "F" + std::to_string(i), 0x04, 1, cases[i].date, cases[i].time);
  Tree t;
  auto v = open_image(t, "dates.po", d.prodos_order());
  ASSERT_TRUE(v);
  std::vector<dos::DirEntry> es;
  ASSERT_TRUE(v->list({}, es));
  ASSERT_EQ(es.size(), std::size(cases));
  for (size_t i = 0; i < es.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(es[i].dated, cases[i].dated);
    EXPECT_EQ(es[i].fdate, cases[i].fdate);
    EXPECT_EQ(es[i].ftime, cases[i].ftime);
  }
}

// Damaged volumes, read from a decoded disk that may lack blocks: each
// directory is listed as far as it goes, or cannot be listed; a volume
// directory that does not hold up is no ProDOS volume.
TEST(Prodos, DamagedVolumes) {
  using Holes = std::vector<std::pair<uint64_t, uint64_t>>;
  constexpr int kNoDisk = -2, kNotListed = -1;
  struct Case {
    const char* what;
    void (*damage)(Sample&, Holes&);
    int root, games, deep;  // entries listed, kNotListed, or kNoDisk
  };
  const Case cases[] = {
      {"as it is", [](Sample&, Holes&) {}, 9, 15, 1},
      {"the volume directory's chain loops", [](Sample& s, Holes&) { ProdosDisk::put16(s.d.block(3) + 2, 2); }, 9, 15,
       1},
      {"it leads off the volume", [](Sample& s, Holes&) { ProdosDisk::put16(s.d.block(2) + 2, 5000); }, 9, 15, 1},
      {"its second block cannot be read (all entries are in the first)",
       [](Sample&, Holes& h) {
         h.push_back({3 * 512, 4 * 512});
       },
       9, 15, 1},
      {"a subdirectory's chain loops",
       [](Sample& s, Holes&) {
         uint16_t second = uint16_t(s.d.block(s.games)[2] | s.d.block(s.games)[3] << 8);
         ProdosDisk::put16(s.d.block(second) + 2, s.games);
       },
       9, 15, 1},
      {"a subdirectory's second block cannot be read",
       [](Sample& s, Holes& h) {
         unsigned second = s.d.block(s.games)[2] | s.d.block(s.games)[3] << 8;
         h.push_back({uint64_t(second) * 512, uint64_t(second + 1) * 512});
       },
       9, 12, kNotListed},
      {"a file count larger than the directory holds",
       [](Sample& s, Holes&) { ProdosDisk::put16(s.d.header(s.games) + 0x21, 65535); }, 9, 15, 1},
      {"a subdirectory off the volume", [](Sample& s, Holes&) { ProdosDisk::put16(s.games_entry + 0x11, 9999); }, 9,
       kNotListed, kNotListed},
      {"a subdirectory whose key block cannot be read",
       [](Sample& s, Holes& h) {
         h.push_back({uint64_t(s.games) * 512, uint64_t(s.games + 1) * 512});
       },
       9, kNotListed, kNotListed},
      {"a subdirectory that is the volume directory",
       [](Sample& s, Holes&) { ProdosDisk::put16(s.games_entry + 0x11, 2); }, 9, kNotListed, kNotListed},
      {"a subdirectory that is a file", [](Sample& s, Holes&) { ProdosDisk::put16(s.games_entry + 0x11, 7); }, 9,
       kNotListed, kNotListed},
      {"a subdirectory's header of entries too short", [](Sample& s, Holes&) { s.d.header(s.games)[0x1F] = 0x20; }, 9,
       kNotListed, kNotListed},
      {"a subdirectory that leads back to its parent",
       [](Sample& s, Holes&) {
         // DEEP's entry is in GAMES' second block
         unsigned second = s.d.block(s.games)[2] | s.d.block(s.games)[3] << 8;
         for (unsigned i = 0; i < 13; i++) {
           uint8_t* e = s.d.block(second) + 4 + 39 * i;
           if ((e[0] & 0x0F) == 4 && std::memcmp(e + 1, "DEEP", 4) == 0) ProdosDisk::put16(e + 0x11, s.games);
         }
       },
       9, 15, kNotListed},
      {"no volume header", [](Sample& s, Holes&) { s.d.block(2)[4] = 0xE6; }, kNoDisk, 0, 0},
      {"a volume name of no characters", [](Sample& s, Holes&) { s.d.block(2)[4] = 0xF0; }, kNoDisk, 0, 0},
      {"a volume name ProDOS cannot give", [](Sample& s, Holes&) { s.d.block(2)[5] = '1'; }, kNoDisk, 0, 0},
      {"entries of another size", [](Sample& s, Holes&) { s.d.block(2)[0x23] = 0x28; }, kNoDisk, 0, 0},
      {"another count of entries a block", [](Sample& s, Holes&) { s.d.block(2)[0x24] = 12; }, kNoDisk, 0, 0},
      {"a bitmap past the volume", [](Sample& s, Holes&) { ProdosDisk::put16(s.d.block(2) + 0x27, 280); }, kNoDisk, 0,
       0},
      {"a block before the first", [](Sample& s, Holes&) { ProdosDisk::put16(s.d.block(2), 1); }, kNoDisk, 0, 0},
      {"block 2 cannot be read",
       [](Sample&, Holes& h) {
         h.push_back({2 * 512, 3 * 512});
       },
       kNoDisk, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sample s;
    dos::image::Raw raw;
    c.damage(s, raw.holes);
    raw.bytes = s.d.prodos_order();
    dos::Medium m;
    m.bytes = std::make_unique<dos::DecodedSource>(&raw);
    auto v = dos::probe_prodos(m);
    if (c.root == kNoDisk) {
      EXPECT_FALSE(v);
      EXPECT_TRUE(m.bytes);
      continue;
    }
    ASSERT_TRUE(v);
    std::vector<dos::DirEntry> es;
    for (auto [path, want] : {std::pair{dos::DirPath{}, c.root}, std::pair{dos::DirPath{"GAMES"}, c.games},
                              std::pair{dos::DirPath{"GAMES", "DEEP"}, c.deep}}) {
      bool listed = v->list(path, es);
      EXPECT_EQ(listed, want != kNotListed) << path.size();
      if (listed) {
        EXPECT_EQ(int(es.size()), want) << path.size();
      }
    }
  }
}

// Two entries that lead to one subdirectory: it is entered by the first
// alone, so that no walk goes through it twice.
TEST(Prodos, CrossLinkedSubdirectories) {
  Sample s;
  uint8_t* copy = s.d.file(ProdosDisk::kRoot, "COPY", 0x04, 1);
  std::memcpy(copy + 1, s.games_entry + 1, 0x26);
  copy[0] = 0xD4;
  std::memcpy(copy + 1, "COPY", 4);
  Tree t;
  auto v = open_image(t, "cross.po", s.d.prodos_order());
  ASSERT_TRUE(v);
  std::vector<dos::DirEntry> es;
  EXPECT_TRUE(v->list({"GAMES"}, es));
  EXPECT_FALSE(v->list({"COPY"}, es));
}

// A bitmap that cannot be read gives no free space, and the files still.
TEST(Prodos, AnUnreadableBitmap) {
  Sample s;
  dos::image::Raw raw;
  raw.bytes = s.d.prodos_order();
  raw.holes = {{6 * 512, 7 * 512}};
  dos::Medium m;
  m.bytes = std::make_unique<dos::DecodedSource>(&raw);
  auto v = dos::probe_prodos(m);
  ASSERT_TRUE(v);
  dos::dfree df;
  EXPECT_FALSE(v->free_space(df));
  std::vector<dos::DirEntry> es;
  EXPECT_TRUE(v->list({}, es));
  EXPECT_EQ(es.size(), 9u);
}

}  // namespace
