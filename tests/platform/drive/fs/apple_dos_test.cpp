// Apple DOS 3.3 disks, written by the tests' own writer from the published
// layout, in either order of sectors, bare or in a 2IMG file: the catalog
// as CATALOG lists it, the free sectors, the volume number; the order
// chosen by the catalog, else by the name; damaged disks listed as far as
// they go.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/drive/drive.h"
#include "platform/drive/fs/apple_dos.h"
#include "platform/drive/source.h"
#include "support/apple_disks.h"
#include "support/tree.h"

namespace {

using fjtest::Dos33Disk;
using fjtest::Tree;
using Bytes = std::vector<uint8_t>;

std::unique_ptr<dos::Volume> open_image(const Tree& t, const std::string& name, const Bytes& bytes) {
  fjtest::write_file(t / name, std::string(bytes.begin(), bytes.end()));
  return dos::open_drive((t / name).c_str());
}

std::vector<std::string> short_names(const std::vector<dos::DirEntry>& es) {
  std::vector<std::string> out;
  for (const auto& e : es) out.push_back(e.name);
  return out;
}

// The sample disk: a file of each type, a locked one, names with blanks,
// small letters, a control code, an inverse letter and DEL, two names
// that make the same short name, a deleted file; ten entries, so that the
// catalog goes on into its second sector.
Dos33Disk sample() {
  Dos33Disk d;
  d.add("HELLO", 0x02, 300);
  d.add("TEXT FILE", 0x80, 0);
  d.add("GAME.OBJ", 0x04, 1000);
  d.add("INTEGER", 0x01, 130 * 256);
  Dos33Disk::erase(d.add("GONE", 0x04, 10));
  d.add("SPECIAL", 0x08, 10);
  d.add("RELOC", 0x10, 10);
  d.add("NEWA", 0x20, 10);
  d.add("NEWB", 0x40, 10);
  d.add("lower case", 0x84, 10);
  uint8_t* e = d.add("CTRL?? DEL?", 0x00, 10);
  e[3 + 4] = 0x87;   // Ctrl-G, as typed
  e[3 + 5] = 0x18;   // an inverse X
  e[3 + 10] = 0xFF;  // DEL
  d.add("MY PROGRAM TWO", 0x02, 10);
  d.add("MY PROGRAM ONE", 0x02, 10);
  return d;
}

struct Row {
  const char* name;
  const char* long_name;
  uint32_t size;
  uint8_t attrib;
};
const Row kSample[] = {
    {"HELLO.BAS", "HELLO", 3 * 256, 0},
    {"TEXTFI~1.TXT", "TEXT FILE", 256, dos::FA_RDONLY},
    {"GAME.OBJ", "GAME.OBJ", 5 * 256, 0},
    {"INTEGER.INT", "INTEGER", 132 * 256, 0},
    {"SPECIAL.S", "SPECIAL", 2 * 256, 0},
    {"RELOC.REL", "RELOC", 2 * 256, 0},
    {"NEWA.BAS", "NEWA", 2 * 256, 0},
    {"NEWB.BIN", "NEWB", 2 * 256, 0},
    {"LOWERC~1.BIN", "lower case", 2 * 256, dos::FA_RDONLY},
    {"CTRLGX~1.TXT", "CTRLGX DEL\u2592", 2 * 256, 0},
    {"MYPROG~2.BAS", "MY PROGRAM TWO", 2 * 256, 0},
    {"MYPROG~1.BAS", "MY PROGRAM ONE", 2 * 256, 0},
};

struct Image {
  const char* what;
  const char* name;
  Bytes (*make)(Dos33Disk&);
};
const Image kImages[] = {
    {"DOS order", "disk.do", [](Dos33Disk& d) { return d.dos_order(); }},
    {"DOS order, .dsk", "disk.dsk", [](Dos33Disk& d) { return d.dos_order(); }},
    {"DOS order named .po", "disk.po", [](Dos33Disk& d) { return d.dos_order(); }},
    {"ProDOS order", "disk.po", [](Dos33Disk& d) { return d.prodos_order(); }},
    {"ProDOS order, .dsk", "disk.dsk", [](Dos33Disk& d) { return d.prodos_order(); }},
    {"2IMG, DOS order", "disk.2mg", [](Dos33Disk& d) { return fjtest::two_img(d.dos_order(), 0); }},
    {"2IMG, ProDOS order", "disk.2mg", [](Dos33Disk& d) { return fjtest::two_img(d.prodos_order(), 1); }},
};

void PrintTo(const Image& i, std::ostream* os) { *os << i.what; }

class AppleDosImage : public ::testing::TestWithParam<Image> {};

// Every entry in use, in the catalog's order, with its short name, its own
// name, its sectors' bytes and its lock; no dates.
TEST_P(AppleDosImage, ListsTheCatalog) {
  Tree t;
  Dos33Disk d = sample();
  auto v = open_image(t, GetParam().name, GetParam().make(d));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->filesystem(), "Apple DOS 3.3");
  std::vector<dos::DirEntry> es;
  ASSERT_TRUE(v->list({}, es));
  ASSERT_EQ(es.size(), std::size(kSample));
  for (size_t i = 0; i < es.size(); i++) {
    SCOPED_TRACE(kSample[i].long_name);
    EXPECT_STREQ(es[i].name, kSample[i].name);
    EXPECT_EQ(es[i].long_name, kSample[i].long_name);
    EXPECT_EQ(es[i].fsize, kSample[i].size);
    EXPECT_EQ(es[i].attrib, kSample[i].attrib);
    EXPECT_FALSE(es[i].dated);
  }
  EXPECT_FALSE(v->list({"HELLO.BAS"}, es));  // one directory only
}

// The free sectors by the VTOC's bitmap, the volume number, no name.
TEST_P(AppleDosImage, FreeSpaceAndVolume) {
  Tree t;
  Dos33Disk d = sample();
  auto v = open_image(t, GetParam().name, GetParam().make(d));
  ASSERT_TRUE(v);
  dos::dfree df;
  ASSERT_TRUE(v->free_space(df));
  EXPECT_EQ(df.df_avail, d.free_sectors());
  EXPECT_EQ(df.df_total, 35 * 16);
  EXPECT_EQ(df.df_bsec, 256);
  EXPECT_EQ(df.df_sclus, 1);
  EXPECT_EQ(v->label(), "");
  EXPECT_EQ(v->serial(), "254");
}

INSTANTIATE_TEST_SUITE_P(Images, AppleDosImage, ::testing::ValuesIn(kImages));

// A blank disk of 35 or 40 tracks: all but track 0 and the catalog's free.
TEST(AppleDos, BlankDisks) {
  struct Case {
    unsigned tracks;
    uint8_t volume;
    unsigned free;
    const char* serial;
  };
  for (const Case& c : {Case{35, 1, 33 * 16, "001"}, Case{40, 100, 38 * 16, "100"}}) {
    Tree t;
    Dos33Disk d(c.tracks, c.volume);
    auto v = open_image(t, "blank.dsk", d.dos_order());
    ASSERT_TRUE(v) << c.tracks;
    std::vector<dos::DirEntry> es;
    EXPECT_TRUE(v->list({}, es));
    EXPECT_TRUE(es.empty());
    dos::dfree df;
    ASSERT_TRUE(v->free_space(df));
    EXPECT_EQ(df.df_avail, c.free);
    EXPECT_EQ(df.df_total, c.tracks * 16);
    EXPECT_EQ(v->serial(), c.serial);
  }
}

// A disk whose catalog and lists lie where both orders read the same
// bytes, but for the catalog's second sector (14, where the other order
// reads sector 1): it holds together either way, and the name's extension
// decides; a 2IMG header's order goes before any name.
TEST(AppleDos, TheNameDecidesWhereBothOrdersHoldTogether) {
  Dos33Disk d;
  uint8_t* s15 = d.sector(17, 15);
  std::memset(s15, 0, 256);
  s15[1] = 17, s15[2] = 14;
  std::memset(d.sector(17, 14), 0, 256);
  std::memset(d.sector(17, 1), 0, 256);
  auto entry = [&](uint8_t* sec, const char* name, unsigned list_track) {
    uint8_t* e = sec + 0x0B;
    e[0] = uint8_t(list_track), e[1] = 0, e[2] = 0x04, e[0x21] = 1;
    std::memset(e + 3, 0xA0, 30);
    for (size_t i = 0; name[i]; i++) e[3 + i] = uint8_t(name[i] | 0x80);
  };
  entry(s15, "FIRST", 20);
  for (int i = 1; i < 7; i++) s15[0x0B + 35 * i] = 0xFF;  // deleted: the catalog goes on
  entry(d.sector(17, 14), "SECOND", 21);                  // in DOS order
  entry(d.sector(17, 1), "OTHER", 22);                    // sector 14 in ProDOS order
  struct Case {
    const char* name;
    Bytes bytes;
    const char* second;
  };
  const Case cases[] = {
      {"x.do", d.dos_order(), "SECOND.BIN"},
      {"x.dsk", d.dos_order(), "SECOND.BIN"},
      {"x.po", d.dos_order(), "OTHER.BIN"},
      {"x.PO", d.dos_order(), "OTHER.BIN"},
      {"x.po.gz", d.dos_order(), "OTHER.BIN"},
      {"x.2mg", fjtest::two_img(d.dos_order(), 1), "OTHER.BIN"},
      {"x.po", fjtest::two_img(d.dos_order(), 0), "SECOND.BIN"},
  };
  for (const Case& c : cases) {
    Tree t;
    std::string path = t / c.name;
    if (std::string(c.name).ends_with(".gz")) {
      fjtest::write_file(t / "raw", std::string(c.bytes.begin(), c.bytes.end()));
      ASSERT_EQ(std::system(("gzip -c " + t / "raw" + " > " + path).c_str()), 0);
    } else {
      fjtest::write_file(path, std::string(c.bytes.begin(), c.bytes.end()));
    }
    auto v = dos::open_drive(path.c_str());
    ASSERT_TRUE(v) << c.name;
    std::vector<dos::DirEntry> es;
    ASSERT_TRUE(v->list({}, es)) << c.name;
    EXPECT_EQ(short_names(es), (std::vector<std::string>{"FIRST.BIN", c.second})) << c.name;
  }
}

// Damaged disks, read from a decoded disk that may lack sectors: each is
// listed as far as it goes, or is no DOS 3.3 disk at all.
TEST(AppleDos, DamagedDisks) {
  struct Case {
    const char* what;
    void (*damage)(Dos33Disk&, std::vector<std::pair<uint64_t, uint64_t>>& holes);
    int files;  // listed, from the sample's first; -1: no disk
  };
  const Case cases[] = {
      {"as it is", [](Dos33Disk&, auto&) {}, 12},
      {"the catalog's second sector links back to its first",
       [](Dos33Disk& d, auto&) { d.sector(17, 14)[1] = 17, d.sector(17, 14)[2] = 15; }, 12},
      {"the catalog's first sector links to itself", [](Dos33Disk& d, auto&) { d.sector(17, 15)[2] = 15; }, 6},
      {"the catalog leads past the disk's tracks", [](Dos33Disk& d, auto&) { d.sector(17, 15)[1] = 40; }, 6},
      {"to a sector past 15", [](Dos33Disk& d, auto&) { d.sector(17, 15)[2] = 16; }, 6},
      {"its second sector cannot be read",
       [](Dos33Disk&, auto& holes) {
         holes.push_back({(17 * 16 + 14) * 256, (17 * 16 + 15) * 256});
       },
       6},
      {"a track/sector list past the disk, a count of 65535",
       [](Dos33Disk& d, auto&) {
         uint8_t* e = d.sector(17, 15) + 0x0B;
         e[0] = 200, e[1] = 99, e[0x21] = 0xFF, e[0x22] = 0xFF;
       },
       12},
      {"the VTOC cannot be read",
       [](Dos33Disk&, auto& holes) {
         holes.push_back({17 * 16 * 256, 17 * 16 * 256 + 256});
       },
       -1},
      {"nor the catalog's first sector",
       [](Dos33Disk&, auto& holes) {
         holes.push_back({(17 * 16 + 15) * 256, (17 * 16 + 16) * 256});
       },
       -1},
      {"a VTOC of 13 sectors a track (DOS 3.2)", [](Dos33Disk& d, auto&) { d.vtoc()[0x35] = 13; }, -1},
      {"a VTOC of 60 tracks", [](Dos33Disk& d, auto&) { d.vtoc()[0x34] = 60; }, -1},
      {"a VTOC of 17 tracks", [](Dos33Disk& d, auto&) { d.vtoc()[0x34] = 17; }, -1},
      {"another count of list pairs", [](Dos33Disk& d, auto&) { d.vtoc()[0x27] = 100; }, -1},
      {"a catalog on track 0", [](Dos33Disk& d, auto&) { d.vtoc()[1] = 0; }, -1},
      {"no VTOC", [](Dos33Disk& d, auto&) { std::memset(d.vtoc(), 0, 256); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dos33Disk d = sample();
    dos::image::Raw raw;
    c.damage(d, raw.holes);
    raw.bytes = d.dos_order();
    dos::Medium m;
    m.bytes = std::make_unique<dos::DecodedSource>(&raw);
    auto v = dos::probe_apple_dos(m);
    if (c.files < 0) {
      EXPECT_FALSE(v);
      EXPECT_TRUE(m.bytes);  // left as it was, for the next probe
      continue;
    }
    ASSERT_TRUE(v);
    std::vector<dos::DirEntry> es;
    ASSERT_TRUE(v->list({}, es));
    std::vector<std::string> want;
    for (int i = 0; i < c.files; i++) want.push_back(kSample[i].name);
    EXPECT_EQ(short_names(es), want);
  }
}

// An entry never used ends the catalog, as CATALOG stops there: a file
// in a later slot is not listed.
TEST(AppleDos, AnUnusedEntryEndsTheCatalog) {
  Dos33Disk d;
  d.add("FIRST", 0x04, 10);
  uint8_t* later = d.add("LATER", 0x04, 10);
  std::memcpy(d.sector(17, 14) + 0x0B, later, 35);
  std::memset(later, 0, 35);
  Tree t;
  auto v = open_image(t, "x.dsk", d.dos_order());
  ASSERT_TRUE(v);
  std::vector<dos::DirEntry> es;
  ASSERT_TRUE(v->list({}, es));
  EXPECT_EQ(short_names(es), std::vector<std::string>{"FIRST.BIN"});
}

// Sizes that are no 5¼" disk of whole tracks are not looked at.
TEST(AppleDos, OtherSizesAreNoDisk) {
  Dos33Disk d;
  for (size_t size : {size_t(35 * 4096 + 256), size_t(17 * 4096), size_t(51 * 4096)}) {
    Bytes b = d.dos_order();
    b.resize(size);
    dos::Medium m;
    m.bytes = std::make_unique<dos::MemorySource>(b.data(), b.size());
    EXPECT_FALSE(dos::probe_apple_dos(m)) << size;
  }
}

}  // namespace
