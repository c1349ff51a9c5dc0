// The DFS drive over discs written from the catalogue's layout: files of
// the root and of other directories, names in the BBC Micro's characters,
// exact lengths, locked files, titles, both sides of a double-sided disc,
// and catalogues that do not hold up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/drive/drive.h"
#include "support/acorn_disc.h"
#include "support/files.h"
#include "support/run.h"
#include "support/tree.h"

namespace {

using fjtest::DfsFile;
using fjtest::DfsSide;
using fjtest::laid_out;
using fjtest::Tree;

std::unique_ptr<dos::Volume> open_bytes(const Tree& t, const std::string& bytes, const std::string& name) {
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

constexpr uint8_t D = dos::FA_DIREC, R = dos::FA_RDONLY;

// One side of 80 tracks: its files laid out from sector 2, the catalogue
// from the highest start down.
DfsSide games() {
  return laid_out({"GAMES DISC 1",
                   800,
                   {{"!BOOT", '$', false, 40},
                    {"MENU", '$', true, 1200},
                    {"GAME", 'B', false, 0x20010},  // past 16 bits: 513 sectors
                    {"OTHER", 'b', false, 300},    // directory b is directory B
                    {"DATA", 'C', true, 0},
                    {"PRICE\x60", '$', false, 256}}});
}

// The root holds the $ files in catalogue order, then one directory for
// each other directory character in the order they first appear; each
// directory its own files. Lengths exact, locked files read-only, no
// dates, the title as the label, the free space what the files leave.
TEST(AcornDfs, SingleSidedDisc) {
  Tree t;
  auto v = open_bytes(t, fjtest::ssd(games()), "games.ssd");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->filesystem(), "Acorn DFS");
  EXPECT_EQ(v->label(), "GAMES DISC 1");
  EXPECT_EQ(v->serial(), "");
  EXPECT_EQ(rows(*v), (std::vector<Row>{{"PRICE\x9C", "PRICE\u00A3", 256, 0},
                                        {"MENU", "MENU", 1200, R},
                                        {"!BOOT", "!BOOT", 40, 0},
                                        {"C", "C", 0, D},
                                        {"B", "b", 0, D}}));
  EXPECT_EQ(rows(*v, {"B"}), (std::vector<Row>{{"OTHER", "OTHER", 300, 0}, {"GAME", "GAME", 0x20010, 0}}));
  EXPECT_EQ(rows(*v, {"C"}), (std::vector<Row>{{"DATA", "DATA", 0, R}}));
  std::vector<dos::DirEntry> es;
  EXPECT_FALSE(v->list({"MENU"}, es));
  EXPECT_FALSE(v->list({"B", "GAME"}, es));
  EXPECT_FALSE(v->list({"SIDE1"}, es));
  dos::dfree df;
  ASSERT_TRUE(v->free_space(df));
  EXPECT_EQ(df.df_bsec * df.df_sclus, 256);
  EXPECT_EQ(df.df_avail, 800 - 2 - (1 + 5 + 513 + 2 + 0 + 1));
  EXPECT_EQ(df.df_total, 800);
}

struct Sides {
  const char* what;
  const char* file;
  enum { interleaved, interleaved_gz, side0_only, blank_side1 } bytes;
  bool side1;
};

class AcornSides : public ::testing::TestWithParam<Sides> {};

// A double-sided disc: side 1 is the directory SIDE1 at the end of the
// root (DFS's drive 2), with its own directories, when the image is a
// .dsd by its name (also compressed) or, by another name, is larger than
// side 0 and holds a second catalogue at track 0 of side 1; a .ssd, or a
// side 1 with no catalogue, is side 0 alone. The free space is both
// sides'.
TEST_P(AcornSides, SideOneAsADirectory) {
  const Sides& s = GetParam();
  DfsSide a = laid_out({"SIDE ZERO", 400, {{"FIRST", '$', false, 1000}, {"SECOND", 'X', false, 10}}});
  DfsSide b = laid_out({"SIDE ONE", 400, {{"THIRD", '$', false, 700}, {"FOURTH", 'Y', true, 5000}}});
  std::string bytes = fjtest::dsd(a, b);
  if (s.bytes == Sides::blank_side1) bytes.replace(2560, 2560, 2560, '\xE5');  // never formatted
  if (s.bytes == Sides::side0_only) bytes = fjtest::ssd(a) + std::string(400 * 256, '\xE5');
  Tree t;
  fjtest::write_file(t / s.file, bytes);
  std::string path = t / s.file;
  if (s.bytes == Sides::interleaved_gz) {
    ASSERT_EQ(fjtest::shell("gzip -n " + path).status, 0);
    path += ".gz";
  }
  auto v = dos::open_drive(path.c_str());
  ASSERT_TRUE(v) << s.what;
  EXPECT_EQ(v->label(), "SIDE ZERO");
  std::vector<Row> root = {{"FIRST", "FIRST", 1000, 0}, {"X", "X", 0, D}};
  if (s.side1) root.push_back({"SIDE1", ":2", 0, D});
  EXPECT_EQ(rows(*v), root) << s.what;
  dos::dfree df;
  ASSERT_TRUE(v->free_space(df));
  if (!s.side1) {
    EXPECT_EQ(df.df_avail, 400 - 2 - 4 - 1) << s.what;
    return;
  }
  EXPECT_EQ(rows(*v, {"SIDE1"}), (std::vector<Row>{{"THIRD", "THIRD", 700, 0}, {"Y", "Y", 0, D}}));
  EXPECT_EQ(rows(*v, {"SIDE1", "Y"}), (std::vector<Row>{{"FOURTH", "FOURTH", 5000, R}}));
  EXPECT_EQ(rows(*v, {"X"}), (std::vector<Row>{{"SECOND", "SECOND", 10, 0}}));
  EXPECT_EQ(df.df_avail, 400 - 2 - 4 - 1 + 400 - 2 - 3 - 20);
  EXPECT_EQ(df.df_total, 800);
}

INSTANTIATE_TEST_SUITE_P(
    Dsd, AcornSides,
    ::testing::Values(Sides{"named .dsd", "disc.dsd", Sides::interleaved, true},
                      Sides{"named .DSD, gzipped", "disc.DSD", Sides::interleaved_gz, true},
                      Sides{"by its size and second catalogue", "disc.img", Sides::interleaved, true},
                      Sides{"named .ssd", "disc.ssd", Sides::interleaved, false},
                      Sides{"no second catalogue", "disc.dsd", Sides::blank_side1, false},
                      Sides{"larger than its side, but one side", "disc.img", Sides::side0_only, false}),
    [](const auto& info) {
      std::string n;
      for (const char* p = info.param.what; *p; p++) n += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return n;
    });

// The title's 12 bytes across both sectors as the label: it ends at a NUL,
// its trailing blanks go, bit 7 is dropped from a character and a teletext
// code shows as a blank, the pound sign is code page 437's.
TEST(AcornDfs, Titles) {
  struct Case {
    std::string stored;
    const char* label;
  } cases[] = {
      {"TWELVE CHARS", "TWELVE CHARS"},
      {"ABC", "ABC"},
      {std::string("ABC\0DEF", 7), "ABC"},
      {"HELLO       ", "HELLO"},
      {"\x83YELLOW", " YELLOW"},
      {"\xC1\xC2", "AB"},
      {"COST \x60" "5", "COST \x9C" "5"},
      {"", ""},
  };
  Tree t;
  for (const Case& c : cases) {
    auto v = open_bytes(t, fjtest::ssd(laid_out({c.stored, 800, {{"FILE", '$', false, 10}}})), "t.ssd");
    ASSERT_TRUE(v) << c.stored;
    EXPECT_EQ(v->label(), c.label) << c.stored;
  }
}

// A catalogue holds up only as DFS writes one: each change below to a
// sound catalogue of three files makes the bytes no DFS disc, or leaves
// them one.
TEST(AcornDfs, CatalogueHoldsUp) {
  DfsSide base = laid_out({"BASE", 400, {{"ONE", '$', false, 600}, {"TWO", '$', false, 256}, {"THREE", 'T', false, 10}}});
  // Catalogue order: THREE (sector 6), TWO (5), ONE (2-4).
  const size_t names = 8, info = 256 + 8;
  struct Case {
    const char* what;
    size_t at;
    std::string bytes;
    bool disc;
  } cases[] = {
      {"untouched", 0, "", true},
      {"files overlapping", info + 8 + 7, "\x04", false},      // TWO starts in ONE
      {"a file running past the disc", info + 4, "\x2C\x01\x01\x8F", false},  // THREE: 300 bytes at 399
      {"a file ending at the disc's end", info + 4, std::string("\x00\x01\x01\x8F", 4), true},
      {"a file in the catalogue's sectors", info + 8 * 2 + 7, "\x01", false},
      {"an empty file at another's start", info + 4, std::string("\x00\x00\x00\x02", 4), true},
      {"a file count not a multiple of 8", 256 + 5, "\x19", false},
      {"a name with a control byte", names + 1, "\x07", false},
      {"a name beginning with a blank", names, " ", false},
      {"a directory that is a control byte", names + 7, "\x01", false},
      {"a directory that is a blank", names + 7, " ", false},
      {"a title with a control byte", 2, "\x0A", false},
      {"a disc of one sector", 256 + 6, std::string("\x00\x01", 2), false},
  };
  // As DFS alone reads them: an Osborne CP/M disk of the same size would
  // take such bytes for a blank disk whose system tracks hold the files.
  Tree t;
  ASSERT_TRUE(dos::choose_file_system("dfs"));
  for (const Case& c : cases) {
    std::string bytes = fjtest::ssd(base);
    bytes.replace(c.at, c.bytes.size(), c.bytes);
    EXPECT_EQ(open_bytes(t, bytes, "c.ssd") != nullptr, c.disc) << c.what;
  }
  dos::choose_file_system(nullptr);
  // An empty catalogue is a disc only of 40 or 80 tracks; blank bytes are
  // no disc.
  for (uint32_t sectors : {400u, 800u, 500u})
    EXPECT_EQ(open_bytes(t, fjtest::ssd({"", sectors, {}}), "e.ssd") != nullptr, sectors != 500) << sectors;
  EXPECT_FALSE(open_bytes(t, std::string(200 * 1024, '\0'), "z.ssd"));
}

}  // namespace
