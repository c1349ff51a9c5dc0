// The Atari drive over disks written from DOS 2's layout: each density as
// an ATR or a raw image, ATASCII names, sizes from the sector chains, the
// VTOC's free count, MyDOS subdirectories, and damaged chains,
// directories and VTOCs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/drive/drive.h"
#include "support/atari_disk.h"
#include "support/files.h"
#include "support/tree.h"

namespace {

using fjtest::AtariDisk;
using fjtest::AtariDos;
using fjtest::atari_name;
using fjtest::Tree;

std::unique_ptr<dos::Volume> open_bytes(const Tree& t, const std::string& bytes, const std::string& name = "d.atr") {
  fjtest::write_file(t / name, bytes);
  return dos::open_drive((t / name).c_str());
}

struct Row {
  std::string name, long_name;
  uint32_t size;
  uint8_t attrib;
  bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << r.name << " '" << r.long_name << "' " << r.size << " " << int(r.attrib);
}

std::vector<Row> rows(dos::Volume& v, const dos::DirPath& dir = {}) {
  std::vector<dos::DirEntry> es;
  EXPECT_TRUE(v.list(dir, es));
  std::vector<Row> out;
  for (const dos::DirEntry& e : es) {
    EXPECT_FALSE(e.dated) << e.name;
    out.push_back({e.name, e.long_name, e.fsize, e.attrib});
  }
  return out;
}

struct Format {
  const char* name;
  uint32_t bytes, count;
  AtariDos dos;
  enum { atr, atr_padded, xfd, xfd_packed } kind;
  uint32_t big;  // a file this long: on enhanced density, past sector 720
  const char* filesystem;
};

class AtariFormat : public ::testing::TestWithParam<Format> {};

// Every density, in each way its images store it: the files in directory
// order with their exact sizes (an empty file, one filling its sector to
// the last byte, a locked one), a deleted entry left out, no dates, no
// label, and the free sectors the VTOC counts (with DOS 2.5's second VTOC)
// at the data bytes a sector holds.
TEST_P(AtariFormat, FilesSizesAndFreeSpace) {
  const Format& f = GetParam();
  AtariDisk d(f.bytes, f.count, f.dos);
  uint32_t per = f.bytes - 3;
  // Past sector 1023 only MyDOS's 16-bit links reach.
  uint8_t links = f.dos == AtariDos::mydos && f.count > 1023 ? 0x04 : 0;
  d.file(atari_name("AUTORUN", "SYS"), std::string(300, 'a'), links);
  d.file(atari_name("EMPTY"), "", links);
  d.file(atari_name("GONE", "TXT"), "deleted", links);
  d.entry(AtariDisk::kRoot, 2)[0] = 0x80;
  d.file(atari_name("EXACT", "DAT"), std::string(per, 'e'), links);
  d.file(atari_name("LOCKED", "BAS"), std::string(1000, 'l'), links | 0x20);
  std::vector<uint32_t> big = d.file(atari_name("BIG", "DAT"), std::string(f.big, 'b'), links);
  if (f.dos == AtariDos::dos25) {
    ASSERT_GT(big.back(), 720u);
  }
  std::string bytes = f.kind == Format::atr          ? d.atr()
                      : f.kind == Format::atr_padded ? d.atr(true)
                      : f.kind == Format::xfd        ? d.xfd()
                                                     : d.xfd(false);
  Tree t;
  auto v = open_bytes(t, bytes, f.kind == Format::atr || f.kind == Format::atr_padded ? "d.atr" : "d.xfd");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->filesystem(), f.filesystem);
  std::vector<Row> want = {
      {"AUTORUN.SYS", "AUTORUN.SYS", 300, 0},
      {"EMPTY", "EMPTY", 0, 0},
      {"EXACT.DAT", "EXACT.DAT", per, 0},
      {"LOCKED.BAS", "LOCKED.BAS", 1000, dos::FA_RDONLY},
      {"BIG.DAT", "BIG.DAT", f.big, 0},
  };
  EXPECT_EQ(rows(*v), want);
  dos::dfree df;
  ASSERT_TRUE(v->free_space(df));
  EXPECT_EQ(df.df_avail, d.free_sectors());
  EXPECT_EQ(df.df_bsec, per);
  EXPECT_EQ(df.df_sclus, 1);
  EXPECT_EQ(v->label(), "");
  EXPECT_EQ(v->serial(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Densities, AtariFormat,
    ::testing::Values(Format{"single_atr", 128, 720, AtariDos::dos2, Format::atr, 5000, "Atari DOS 2"},
                      Format{"single_xfd", 128, 720, AtariDos::dos2, Format::xfd, 5000, "Atari DOS 2"},
                      Format{"enhanced_atr", 128, 1040, AtariDos::dos25, Format::atr, 89000, "Atari DOS 2"},
                      Format{"enhanced_xfd", 128, 1040, AtariDos::dos25, Format::xfd, 89000, "Atari DOS 2"},
                      Format{"double_atr", 256, 720, AtariDos::dos2, Format::atr, 20000, "Atari DOS 2"},
                      Format{"double_atr_padded", 256, 720, AtariDos::dos2, Format::atr_padded, 20000, "Atari DOS 2"},
                      Format{"double_xfd", 256, 720, AtariDos::dos2, Format::xfd, 20000, "Atari DOS 2"},
                      Format{"double_xfd_packed", 256, 720, AtariDos::dos2, Format::xfd_packed, 20000, "Atari DOS 2"},
                      Format{"double_sided_mydos", 256, 1440, AtariDos::mydos, Format::atr, 300000, "MyDOS"}),
    [](const auto& info) { return std::string(info.param.name); });

// ATASCII names: lower case, inverse video (shown as the plain
// character), the graphics characters and those in place of ASCII's at
// 0x60 and 0x7B, a name without an extension; each with the 8.3 name made
// of it.
TEST(AtariDos, AtasciiNames) {
  struct Case {
    std::string stored;
    const char* long_name;
    const char* short_name;
  } cases[] = {
      {atari_name("readme", "txt"), "readme.txt", "README.TXT"},
      {atari_name("\xC7\xC1\xCD\xC5", "\xC2\xC1\xD3"), "GAME.BAS", "GAME.BAS"},
      {atari_name(std::string("\x00LOVE", 5)), "\u2665LOVE", "_LOVE~1"},
      {atari_name("SUIT\x60\x7B"), "SUIT\u2666\u2660", "SUIT__~1"},
      {atari_name("ARROWS\x1C\x1D"), "ARROWS\u2191\u2193", "ARROWS~1"},
      {atari_name("NOEXT"), "NOEXT", "NOEXT"},
  };
  AtariDisk d(128, 720, AtariDos::dos2);
  for (const Case& c : cases) d.file(c.stored, "x");
  Tree t;
  auto v = open_bytes(t, d.atr());
  ASSERT_TRUE(v);
  std::vector<dos::DirEntry> es;
  ASSERT_TRUE(v->list({}, es));
  ASSERT_EQ(es.size(), std::size(cases));
  for (size_t i = 0; i < es.size(); i++) {
    EXPECT_EQ(es[i].long_name, cases[i].long_name);
    EXPECT_STREQ(es[i].name, cases[i].short_name) << cases[i].long_name;
  }
}

// Damaged chains end where the damage is, the file holding the bytes read
// before it: a link back into the chain, a sector of another file number,
// a link past the disk; a byte count over the sector's room counts its
// room. The other files are as they were.
TEST(AtariDos, DamagedChains) {
  constexpr int kFirst = -1;  // the chain's own first sector
  struct Case {
    const char* what;
    size_t sector;  // of the chain, whose link bytes are changed
    unsigned number;
    int next;
    uint8_t count;
    uint32_t size;
  } cases[] = {
      {"a loop", 1, 1, kFirst, 125, 250},
      {"another file's number", 1, 5, 0, 125, 125},
      {"a link past the disk", 0, 1, 1023, 125, 125},
      {"a byte count over the room", 2, 1, 0, 127, 375},
  };
  for (const Case& c : cases) {
    AtariDisk d(128, 720, AtariDos::dos2);
    d.file(atari_name("BEFORE"), "x");
    std::vector<uint32_t> chain = d.file(atari_name("HURT"), std::string(3 * 125, 'h'));
    d.file(atari_name("AFTER"), std::string(400, 'y'));
    uint32_t next = c.next == kFirst ? chain[0] : uint32_t(c.next);
    uint8_t* link = d.sector(chain[c.sector]) + 125;
    link[0] = uint8_t(c.number << 2 | next >> 8), link[1] = uint8_t(next & 0xFF), link[2] = c.count;
    Tree t;
    auto v = open_bytes(t, d.atr());
    ASSERT_TRUE(v) << c.what;
    std::vector<Row> got = rows(*v);
    ASSERT_EQ(got.size(), 3u) << c.what;
    EXPECT_EQ(got[0].size, 1u) << c.what;
    EXPECT_EQ(got[1].size, c.size) << c.what;
    EXPECT_EQ(got[2].size, 400u) << c.what;
  }
}

// MyDOS: subdirectories two deep, files in them numbered by their place
// in their own directory, files of 16-bit links; a subdirectory whose
// sectors are the main directory's, or one reached through a second entry,
// cannot be entered, so no walk goes round.
TEST(AtariDos, MyDosSubdirectories) {
  AtariDisk d(256, 1440, AtariDos::mydos);
  d.file(atari_name("DOS", "SYS"), std::string(5000, 'd'));
  uint32_t games = d.subdirectory(atari_name("GAMES"));
  d.file(atari_name("PAC", "COM"), std::string(2000, 'p'), 0, games);
  uint32_t old = d.subdirectory(atari_name("OLD"), games);
  d.file(atari_name("X", "DAT"), std::string(600, 'x'), 0, old);
  d.file(atari_name("WIDE", "DAT"), std::string(1000, 'w'), 0x04);  // 16-bit links
  uint32_t loop = d.subdirectory(atari_name("LOOP"));
  d.entry(AtariDisk::kRoot, 3)[3] = 361 & 0xFF, d.entry(AtariDisk::kRoot, 3)[4] = 361 >> 8;
  (void)loop;
  uint8_t* again = d.entry(AtariDisk::kRoot, 4);
  std::copy(d.entry(AtariDisk::kRoot, 1), d.entry(AtariDisk::kRoot, 1) + 16, again);
  std::copy_n(atari_name("AGAIN").data(), 11, again + 5);

  Tree t;
  auto v = open_bytes(t, d.atr());
  ASSERT_TRUE(v);
  EXPECT_EQ(v->filesystem(), "MyDOS");
  std::vector<Row> root = {
      {"DOS.SYS", "DOS.SYS", 5000, 0},     {"GAMES", "GAMES", 0, dos::FA_DIREC}, {"WIDE.DAT", "WIDE.DAT", 1000, 0},
      {"LOOP", "LOOP", 0, dos::FA_DIREC}, {"AGAIN", "AGAIN", 0, dos::FA_DIREC},
  };
  EXPECT_EQ(rows(*v), root);
  EXPECT_EQ(rows(*v, {"GAMES"}), (std::vector<Row>{{"PAC.COM", "PAC.COM", 2000, 0}, {"OLD", "OLD", 0, dos::FA_DIREC}}));
  EXPECT_EQ(rows(*v, {"GAMES", "OLD"}), (std::vector<Row>{{"X.DAT", "X.DAT", 600, 0}}));
  std::vector<dos::DirEntry> es;
  EXPECT_FALSE(v->list({"LOOP"}, es));
  EXPECT_FALSE(v->list({"AGAIN"}, es));
  EXPECT_FALSE(v->list({"DOS.SYS"}, es));
  EXPECT_FALSE(v->list({"NONE"}, es));

  // A plain DOS 2 disk with a subdirectory is plainly MyDOS's too.
  AtariDisk sd(128, 720, AtariDos::dos2);
  sd.subdirectory(atari_name("SUB"));
  auto w = open_bytes(t, sd.atr(), "sd.atr");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->filesystem(), "MyDOS");
}

// What is no Atari DOS disk: a VTOC whose DOS code, counts or size do not
// hold together, a directory entry off the disk, a raw image of no Atari
// size. (The untouched disk is one.)
TEST(AtariDos, NotADisk) {
  AtariDisk base(128, 720, AtariDos::dos2);
  base.file(atari_name("FILE"), std::string(500, 'f'));
  const size_t vtoc = 359 * 128, entry = 360 * 128;
  struct Case {
    const char* what;
    size_t at;
    std::vector<uint8_t> bytes;
    bool disk;
  } cases[] = {
      {"untouched", 0, {}, true},
      {"DOS code 0", vtoc, {0}, false},
      {"DOS code 3 on a disk one VTOC sector maps", vtoc, {3}, false},
      {"more free than usable", vtoc + 3, {0xC4, 0x02}, false},
      {"more usable than the disk has", vtoc + 1, {0xD1, 0x02}, false},
      {"no usable sector", vtoc + 1, {0, 0, 0, 0}, false},
      {"a file starting in the boot sectors", entry + 3, {2, 0}, false},
      {"a file starting past the disk", entry + 3, {0xD1, 0x02}, false},
      {"a deleted entry off the disk", entry, {0x80, 0, 0, 0xD1, 0x02}, true},
  };
  Tree t;
  for (const Case& c : cases) {
    std::string bytes = base.xfd();
    for (size_t i = 0; i < c.bytes.size(); i++) bytes[c.at + i] = char(c.bytes[i]);
    EXPECT_EQ(open_bytes(t, bytes, "d.xfd") != nullptr, c.disk) << c.what;
  }
  EXPECT_FALSE(open_bytes(t, base.xfd() + "x", "d.xfd"));
  EXPECT_FALSE(open_bytes(t, std::string(92160, '\0'), "d.xfd"));
}

}  // namespace
