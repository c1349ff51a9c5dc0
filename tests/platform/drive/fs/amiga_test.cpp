// The AmigaDOS drive against what unadf lists of the same disks, written by
// tests/support/adf.h: every kind of disk, names, dates, free space, the
// label, damaged disks, and a whole run of the program over one.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/drive/drive.h"
#include "platform/drive/fs/amiga.h"
#include "support/adf.h"
#include "support/fat_images.h"
#include "support/run.h"
#include "support/sleeve.h"

namespace {

using namespace fjtest;
namespace adf = fjtest::adf;

// ISO 8859-1 text as UTF-8.
std::string utf8(const std::string& latin1) {
  std::string out;
  for (unsigned char c : latin1) {
    if (c < 0x80) {
      out += char(c);
    } else {
      out += char(0xC0 | c >> 6);
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string save_disk(const Tree& t, const adf::Disk& d, const std::string& name = "disk.adf") {
  std::string path = t / name;
  save(path, d.bytes);
  return path;
}

// One entry of a listing: its path from the root (long names, "/" between
// them, a directory's ending in "/"), its size ("" for a directory), date
// and time as unadf shows them.
struct Line {
  std::string path, size, date, time;
  bool operator==(const Line&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Line& l) {
  return o << l.size << " " << l.date << " " << l.time << " " << l.path;
}

// What `unadf -l -r` lists: a line an entry, in its order, after the
// device's and the volume's lines and a blank one; names as UTF-8, without
// the ", " and comment that follow a name that has one.
std::vector<Line> unadf_list(const std::string& img, std::string* volume = nullptr) {
  std::istringstream in(run("unadf -l -r " + q(img)));
  std::vector<Line> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Volume :", 0) == 0 && volume) *volume = line;
    if (line.size() < 32 || line[9] < '0' || line[9] > '9' || line[13] != '/') continue;
    auto trim = [](std::string s) { return s.erase(0, s.find_first_not_of(' ')); };
    std::string path = line.substr(31);
    path = path.substr(0, path.find(", "));
    out.push_back({utf8(path), trim(line.substr(0, 7)), line.substr(9, 10), trim(line.substr(21, 8))});
  }
  return out;
}

// The same of the drive, directory by directory as list() gives them, each
// directory's entries after its own line.
void our_list(dos::Volume& v, const dos::DirPath& dir, const std::string& prefix, std::vector<Line>& out,
              int depth = 0) {
  std::vector<dos::DirEntry> es;
  ASSERT_LT(depth, 32);
  ASSERT_TRUE(v.list(dir, es)) << prefix;
  for (const dos::DirEntry& e : es) {
    char date[16] = "", time[16] = "";
    if (e.dated) {
      snprintf(date, sizeof date, "%04d/%02d/%02d", 1980 + (e.fdate >> 9), (e.fdate >> 5) & 15, e.fdate & 31);
      snprintf(time, sizeof time, "%d:%02d:%02d", e.ftime >> 11, (e.ftime >> 5) & 63, (e.ftime & 31) * 2);
    }
    bool sub = e.attrib & dos::FA_DIREC;
    out.push_back({prefix + e.long_name + (sub ? "/" : ""), sub ? "" : std::to_string(e.fsize), date, time});
    if (sub) {
      dos::DirPath d = dir;
      d.push_back(e.name);
      our_list(v, d, prefix + e.long_name + "/", out, depth + 1);
    }
  }
}

std::vector<Line> our_list(dos::Volume& v) {
  std::vector<Line> out;
  our_list(v, {}, "", out);
  return out;
}

// The entries of one directory by long name.
std::map<std::string, dos::DirEntry> by_name(dos::Volume& v, const dos::DirPath& dir = {}) {
  std::vector<dos::DirEntry> es;
  EXPECT_TRUE(v.list(dir, es));
  std::map<std::string, dos::DirEntry> m;
  for (auto& e : es) m[e.long_name] = e;
  return m;
}

// A volume over bytes that must outlive it.
std::unique_ptr<dos::Volume> open_bytes(const std::vector<uint8_t>& bytes) {
  dos::Medium m;
  m.bytes = std::make_unique<dos::MemorySource>(bytes.data(), bytes.size());
  return dos::probe_amiga(m);
}

// 200,000 bytes, no block of them like another.
std::string big_data() {
  std::string big(200000, 0);
  for (size_t i = 0; i < big.size(); i++) big[i] = char(i * 7 + i / 491);
  return big;
}

// The sample disk: an icon, files with even-second dates, an ISO 8859-1
// name of 30 characters, two long names that share their first six
// letters, a file that needs five extension blocks, an empty one, a hidden
// and a locked one, three names of one hash chain, directories two deep,
// and links, which no listing shows.
std::vector<adf::Node> sample() {
  using adf::dir;
  using adf::file;
  using adf::stamp;
  adf::Node hidden = file("Secret", "s", stamp(1994, 4, 4, 4, 4, 4));
  hidden.protect = 0x80;
  adf::Node locked = file("Locked", "l", stamp(1995, 5, 5, 5, 5, 6));
  locked.protect = 0x05;
  locked.comment = "a comment is no part of the name";
  return {
      file("Disk.info", std::string(894, 'i'), stamp(1990, 1, 2, 3, 4, 6)),
      file("ReadMe", std::string(452, 'r'), stamp(1991, 4, 9, 12, 34, 56)),
      file("\xDCn\xEF" "c\xF6" "d\xE9-Stra\xDF" "e \xE0 la carte; s\xFBr", "u", stamp(1999, 12, 31, 23, 59, 58)),
      file("Long file name one", "1", stamp(2000, 2, 29, 0, 0, 0)),
      file("Long file name two", "22", stamp(2000, 3, 1, 1, 2, 4)),
      file("Big.dat", big_data(), stamp(1992, 11, 3, 14, 20, 6)),
      file("Empty", "", stamp(2037, 12, 31, 23, 58, 0)),
      hidden,
      locked,
      file("file_1a", "1a"),
      file("file_24", "24"),
      file("file_5u", "5u"),
      dir("C", {file("Dir", std::string(2000, 'd')), file("List", std::string(3000, 'l'))}, stamp(1993, 1, 1)),
      dir("S", {file("Startup-Sequence", "LoadWB\nEndCLI\n")}, stamp(1993, 1, 2)),
      dir("Sub dir", {dir("Deep", {file("x.c", "int x;\n")}), file("note", "n")}, stamp(1993, 1, 3)),
      adf::link(adf::Node::hard_link, "Link to ReadMe", "/ReadMe"),
      adf::link(adf::Node::hard_link, "Link to C", "/C"),
      adf::link(adf::Node::soft_link, "Soft", "ReadMe"),
  };
}

struct Kind {
  uint8_t flags;
  bool hd;
  const char* filesystem;
};

class AmigaKinds : public ::testing::TestWithParam<Kind> {};

// Every entry unadf lists, in its order (chain by chain of each hash table,
// each directory after its own line), with its size and date; the links
// neither lists. The kind's name, the label, and the free space, which
// unadf gives as the part of the disk in use.
TEST_P(AmigaKinds, ListsWhatUnadfLists) {
  Tree t;
  adf::Options o;
  o.flags = GetParam().flags;
  o.hd = GetParam().hd;
  o.label = "Workbench 1.3";
  adf::Disk d = adf::write(o, sample());
  std::string img = save_disk(t, d);
  std::string volume;
  std::vector<Line> theirs = unadf_list(img, &volume);
  ASSERT_EQ(theirs.size(), 21u) << volume;

  auto v = dos::open_drive(img.c_str());
  ASSERT_TRUE(v);
  EXPECT_EQ(v->filesystem(), GetParam().filesystem);
  EXPECT_EQ(our_list(*v), theirs);
  EXPECT_EQ(v->label(), "Workbench 1.3");
  EXPECT_EQ(v->serial(), "");

  dos::dfree df;
  ASSERT_TRUE(v->free_space(df));
  EXPECT_EQ(df.df_avail, d.free);
  EXPECT_EQ(df.df_bsec * df.df_sclus, 512);
  EXPECT_EQ(df.df_total, d.blocks);
  char filled[32];
  snprintf(filled, sizeof filled, "Filled at %.1f%%", 100.0 - df.df_avail * 100.0 / d.blocks);
  EXPECT_NE(volume.find(filled), std::string::npos) << volume << " / " << filled;

  // The large file reads back whole: its extension blocks are sound.
  EXPECT_TRUE(shell("unadf -p " + q(img) + " Big.dat 2>/dev/null").out == big_data());
}

INSTANTIATE_TEST_SUITE_P(Disks, AmigaKinds,
                         ::testing::Values(Kind{0, false, "AmigaDOS OFS"}, Kind{1, false, "AmigaDOS FFS"},
                                           Kind{2, false, "AmigaDOS OFS"}, Kind{3, true, "AmigaDOS FFS"},
                                           Kind{4, false, "AmigaDOS OFS"}, Kind{5, true, "AmigaDOS FFS"},
                                           Kind{0, true, "AmigaDOS OFS"}),
                         [](const auto& i) {
                           return "DOS" + std::to_string(i.param.flags) + (i.param.hd ? "_HD" : "_DD");
                         });

// Long names, DOS\6 and DOS\7: a name of 107 characters, and the comment
// after a name, which is no part of it; the date after both; short names
// for them; a directory of such a name entered by its short name.
TEST(AmigaLongNames, NamesOf107Characters) {
  std::string longest;
  for (int i = 0; longest.size() < 107; i++) longest += i % 10 == 9 ? '\xE9' : char('a' + i % 26);
  for (uint8_t flags : {6, 7}) {
    SCOPED_TRACE(int(flags));
    adf::Node noted = adf::file("Noted", "12345", adf::stamp(2021, 5, 1, 10, 20, 30));
    noted.comment = "kept after the name";
    adf::Options o;
    o.flags = flags;
    o.label = "Long names";
    adf::Disk d = adf::write(o, {adf::file(longest, std::string(1000, 'x'), adf::stamp(2022, 1, 2, 3, 4, 6)), noted,
                                 adf::dir("A directory whose name is longer than thirty",
                                          {adf::file("Inside it, a file of a long name too", "abc")})});
    auto v = open_bytes(d.bytes);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->filesystem(), flags & 1 ? "AmigaDOS FFS" : "AmigaDOS OFS");
    EXPECT_EQ(v->label(), "Long names");
    auto root = by_name(*v);
    ASSERT_EQ(root.size(), 3u);
    ASSERT_EQ(root.count(utf8(longest)), 1u);
    const dos::DirEntry& l = root[utf8(longest)];
    EXPECT_EQ(l.fsize, 1000u);
    EXPECT_EQ(row_of(l).date, "2022-01-02");
    EXPECT_EQ(row_of(l).time, "3:04");
    EXPECT_STREQ(l.name, "ABCDEF~1");
    EXPECT_EQ(root["Noted"].fsize, 5u);
    EXPECT_STREQ(root["Noted"].name, "NOTED");
    EXPECT_EQ(row_of(root["Noted"]).date, "2021-05-01");
    const dos::DirEntry& sub = root["A directory whose name is longer than thirty"];
    EXPECT_STREQ(sub.name, "ADIREC~1");
    auto inside = by_name(*v, {"ADIREC~1"});
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(inside.begin()->first, "Inside it, a file of a long name too");
    EXPECT_EQ(inside.begin()->second.fsize, 3u);
  }
}

// Short names as the host directories make them: an icon's name has the
// tail of a name too long for 8.3, long names share a basis with ~1, ~2 in byte order, ISO
// 8859-1 letters become code page 437 capitals.
TEST(AmigaNames, ShortNames) {
  adf::Disk d = adf::write({}, sample());
  auto v = open_bytes(d.bytes);
  ASSERT_TRUE(v);
  auto root = by_name(*v);
  const std::pair<std::string, std::string> want[] = {
      {"Disk.info", "DISK~1.INF"},
      {"ReadMe", "README"},
      {"Long file name one", "LONGFI~1"},
      {"Long file name two", "LONGFI~2"},
      {"Big.dat", "BIG.DAT"},
      {"Sub dir", "SUBDIR~1"},
      {utf8("\xDCn\xEF" "c\xF6" "d\xE9-Stra\xDF" "e \xE0 la carte; s\xFBr"), "\x9AN\x8B" "C\x99" "D~1"},
  };
  for (const auto& [amiga, dos_name] : want) {
    ASSERT_EQ(root.count(amiga), 1u) << amiga;
    EXPECT_EQ(root[amiga].name, dos_name) << amiga;
  }
  auto sub = by_name(*v, {"S"});
  EXPECT_STREQ(sub["Startup-Sequence"].name, "STARTU~1");
}

// Attributes from the protection bits: hidden, and read-only where writing
// or deleting is forbidden; the archive bit where a file was not backed up.
TEST(AmigaNames, ProtectionBits) {
  auto with = [](const char* name, uint32_t protect) {
    adf::Node n = adf::file(name, "x");
    n.protect = protect;
    return n;
  };
  adf::Disk d = adf::write({}, {with("plain", 0), with("hidden", 0x80), with("nowrite", 0x04), with("nodelete", 0x01),
                                with("archived", 0x10), with("noread", 0x08), adf::dir("dir", {})});
  auto v = open_bytes(d.bytes);
  ASSERT_TRUE(v);
  auto root = by_name(*v);
  using namespace dos;
  EXPECT_EQ(root["plain"].attrib, FA_ARCH);
  EXPECT_EQ(root["hidden"].attrib, FA_ARCH | FA_HIDDEN);
  EXPECT_EQ(root["nowrite"].attrib, FA_ARCH | FA_RDONLY);
  EXPECT_EQ(root["nodelete"].attrib, FA_ARCH | FA_RDONLY);
  EXPECT_EQ(root["archived"].attrib, 0);
  EXPECT_EQ(root["noread"].attrib, FA_ARCH);
  EXPECT_EQ(root["dir"].attrib, FA_DIREC);
}

// Date stamps as DOS dates: days from 1978, which DOS cannot hold before
// 1980 (an Amiga without a clock writes 1 January 1978) or after 2107, are
// no date; nor are minutes or ticks past their day's or minute's end. An
// odd second goes to the even one before it, as DOS keeps seconds.
TEST(AmigaDates, AsDosDates) {
  const struct {
    adf::Stamp when;
    const char* want;  // "" for no date
  } cases[] = {
      {adf::stamp(1978, 1, 1), ""},
      {adf::stamp(1979, 12, 31, 23, 59, 58), ""},
      {adf::stamp(1980, 1, 1), "1980-01-01 0:00:00"},
      {adf::stamp(1991, 4, 9, 12, 34, 57), "1991-04-09 12:34:56"},
      {adf::stamp(2000, 2, 29, 13, 45, 58), "2000-02-29 13:45:58"},
      {adf::stamp(2024, 12, 31, 23, 59, 59), "2024-12-31 23:59:58"},
      {adf::stamp(2107, 12, 31, 23, 59, 58), "2107-12-31 23:59:58"},
      {adf::stamp(2108, 1, 1), ""},
      {adf::Stamp{5000, 1440, 0}, ""},
      {adf::Stamp{5000, 0, 3000}, ""},
      {adf::Stamp{0xFFFFFFFF, 0, 0}, ""},
  };
  std::vector<adf::Node> files;
  for (size_t i = 0; i < std::size(cases); i++) files.push_back(adf::file("f" + std::to_string(i), "", cases[i].when));
  adf::Disk d = adf::write({}, files);
  auto v = open_bytes(d.bytes);
  ASSERT_TRUE(v);
  auto root = by_name(*v);
  for (size_t i = 0; i < std::size(cases); i++) {
    const dos::DirEntry& e = root["f" + std::to_string(i)];
    std::string got;
    if (e.dated) {
      char b[32];
      snprintf(b, sizeof b, "%04d-%02d-%02d %d:%02d:%02d", 1980 + (e.fdate >> 9), (e.fdate >> 5) & 15, e.fdate & 31,
               e.ftime >> 11, (e.ftime >> 5) & 63, (e.ftime & 31) * 2);
      got = b;
    }
    EXPECT_EQ(got, cases[i].want) << i;
  }
}

// The label, ISO 8859-1 made code page 437, its trailing blanks dropped;
// what the code page lacks, and controls, show as "_".
TEST(AmigaLabel, InCodePage437) {
  const std::pair<std::string, std::string> cases[] = {
      {"Workbench1.3", "Workbench1.3"},
      {"\xC4rger  ", "\x8Erger"},
      {"a\xA4" "b\xA9", "a_b_"},
      {"\x01x\x7F", "_x_"},
      {"", ""},
      {std::string(30, 'L'), std::string(30, 'L')},
  };
  for (const auto& [label, want] : cases) {
    adf::Options o;
    o.label = label;
    adf::Disk d = adf::write(o, {});
    auto v = open_bytes(d.bytes);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->label(), want) << label;
  }
}

// Free space is the bitmap's count, whatever the files say: every bit set
// is every block free; bits past the disk's last block are not counted; a
// bitmap block that is not sound or lies outside the disk gives none.
TEST(AmigaFreeSpace, TheBitmapsCount) {
  adf::Disk base = adf::write({}, sample());
  const struct {
    const char* what;
    void (*damage)(adf::Disk&);
    int want;  // -1: no count
  } cases[] = {
      {"as written", [](adf::Disk&) {}, int(base.free)},
      {"every block free",
       [](adf::Disk& d) {
         for (uint32_t k = 0; k < 55; k++) adf::put32(d.bytes, d.at(d.bitmap, 4 + 4 * k), 0xFFFFFFFF);
         adf::sign(d, d.bitmap, 0);
       },
       1758},
      {"bits past the end",
       [](adf::Disk& d) {
         size_t last = d.at(d.bitmap, 4 + 4 * 54);  // blocks 1730 to 1759, and two bits more
         adf::put32(d.bytes, last, adf::get32(d.bytes, last) | 0xC0000000);
         for (uint32_t k = 55; k < 127; k++) adf::put32(d.bytes, d.at(d.bitmap, 4 + 4 * k), 0xFFFFFFFF);
         adf::sign(d, d.bitmap, 0);
       },
       int(base.free)},
      {"checksum", [](adf::Disk& d) { d.bytes[d.at(d.bitmap, 100)] ^= 1; }, -1},
      {"past the disk",
       [](adf::Disk& d) {
         adf::put32(d.bytes, d.at(d.root, 0x13C), 1760);
         adf::sign(d, d.root);
       },
       -1},
  };
  for (const auto& c : cases) {
    adf::Disk d = base;
    c.damage(d);
    auto v = open_bytes(d.bytes);
    ASSERT_TRUE(v) << c.what;
    dos::dfree df;
    bool counted = v->free_space(df);
    EXPECT_EQ(counted ? int(df.df_avail) : -1, c.want) << c.what;
  }
}

// The tree a volume shows: each directory's long names in order, a
// directory's own entries after it in brackets, "(!)" when it cannot be
// listed.
std::string tree(dos::Volume& v, const dos::DirPath& dir = {}, int depth = 0) {
  std::vector<dos::DirEntry> es;
  if (depth > 40) return "(too deep)";
  if (!v.list(dir, es)) return "(!)";
  std::string out;
  for (const dos::DirEntry& e : es) {
    out += (out.empty() ? "" : " ") + e.long_name;
    if (e.attrib & dos::FA_DIREC) {
      dos::DirPath d = dir;
      d.push_back(e.name);
      out += "(" + tree(v, d, depth + 1) + ")";
    }
  }
  return out;
}

void set(adf::Disk& d, const std::string& path, size_t off, uint32_t v) {
  uint32_t b = d.header.at(path);
  adf::put32(d.bytes, d.at(b, off), v);
  adf::sign(d, b);
}

// Damaged disks list as far as they go: a chain ends at a block outside
// the disk, one met before (a loop), one with a wrong checksum, owner,
// own number or kind; a directory is never its own entry; a deleted file,
// taken out of its chain, is not listed.
TEST(AmigaDamaged, ListsAsFarAsItGoes) {
  const std::vector<adf::Node> small = {adf::file("a", "aa"),       adf::file("b", "b"),
                                        adf::dir("Sub", {adf::file("inner", "i")}), adf::file("file_1a", "1"),
                                        adf::file("file_24", "2"), adf::file("file_5u", "5")};
  adf::Disk base = adf::write({}, small);
  const uint32_t sub = base.header.at("/Sub"), root = base.root;
  const struct {
    const char* what;
    std::function<void(adf::Disk&)> damage;
    const char* want;
  } cases[] = {
      {"sound", [](adf::Disk&) {}, "a b Sub(inner) file_1a file_24 file_5u"},
      {"a loop to the chain's head",
       [&](adf::Disk& d) { set(d, "/file_5u", 0x1F0, d.header.at("/file_1a")); }, "a b Sub(inner) file_1a file_24 file_5u"},
      {"a block chained to itself", [&](adf::Disk& d) { set(d, "/file_1a", 0x1F0, d.header.at("/file_1a")); },
       "a b Sub(inner) file_1a"},
      {"a chain past the disk", [](adf::Disk& d) { set(d, "/file_24", 0x1F0, 5000); }, "a b Sub(inner) file_1a file_24"},
      {"a table entry past the disk",
       [&](adf::Disk& d) {
         adf::put32(d.bytes, d.at(root, 24 + 4 * 6), 0xFFFFFFF0);
         adf::sign(d, root);
       },
       "b Sub(inner) file_1a file_24 file_5u"},
      {"a wrong checksum", [](adf::Disk& d) { d.bytes[d.at(d.header.at("/file_24"), 0x144)] ^= 1; }, "a b Sub(inner) file_1a"},
      {"a directory's wrong checksum", [&](adf::Disk& d) { d.bytes[d.at(sub, 0x1A4)] ^= 1; }, "a b file_1a file_24 file_5u"},
      {"an entry of another directory", [&](adf::Disk& d) { set(d, "/a", 0x1F4, sub); }, "b Sub(inner) file_1a file_24 file_5u"},
      {"a directory in its own chain", [&](adf::Disk& d) { set(d, "/Sub/inner", 0x1F0, sub); }, "a b Sub(inner) file_1a file_24 file_5u"},
      {"the root in a directory's table",
       [&](adf::Disk& d) {
         adf::put32(d.bytes, d.at(sub, 24), root);
         adf::sign(d, sub);
       },
       "a b Sub(inner) file_1a file_24 file_5u"},
      {"a data block in a chain",
       [&](adf::Disk& d) { set(d, "/file_1a", 0x1F0, adf::get32(d.bytes, d.at(d.header.at("/a"), 16))); },
       "a b Sub(inner) file_1a"},
      {"a header copied to another block",
       [&](adf::Disk& d) {
         uint32_t copy = d.blocks - 1, a = d.header.at("/a");
         std::copy_n(d.bytes.begin() + long(d.at(a)), adf::kBlock, d.bytes.begin() + long(d.at(copy)));
         set(d, "/b", 0x1F0, copy);
       },
       "a b Sub(inner) file_1a file_24 file_5u"},
      {"an unknown kind of entry", [](adf::Disk& d) { set(d, "/file_1a", 0x1FC, 7); }, "a b Sub(inner)"},
      {"a deleted file",
       [&](adf::Disk& d) {
         adf::put32(d.bytes, d.at(root, 24 + 4 * 7), 0);
         adf::sign(d, root);
       },
       "a Sub(inner) file_1a file_24 file_5u"},
  };
  for (const auto& c : cases) {
    adf::Disk d = base;
    c.damage(d);
    auto v = open_bytes(d.bytes);
    ASSERT_TRUE(v) << c.what;
    EXPECT_EQ(tree(*v), c.want) << c.what;
  }
}

// Which disks hold an Amiga file system: those with "DOS" and a known kind
// in the boot block and a sound root block in the middle, or at 880 or
// 1760 on an image of more tracks, or cut short after the root; a probe
// that finds none leaves the medium's bytes where they were.
TEST(AmigaProbe, KnowsAnAmigaDisk) {
  adf::Disk dd = adf::write({}, {adf::file("a", "a")});
  adf::Options hd_options, wide_options;
  hd_options.hd = true;
  hd_options.flags = 1;
  wide_options.blocks = 84 * 22;  // formatted on 84 cylinders: the root at 924
  adf::Disk hd = adf::write(hd_options, {adf::file("a", "a")});
  adf::Disk wide = adf::write(wide_options, {adf::file("a", "a")});
  auto grown = [](std::vector<uint8_t> b, size_t blocks) {
    b.resize(blocks * adf::kBlock);
    return b;
  };
  auto changed = [](std::vector<uint8_t> b, size_t at, uint8_t v) {
    b.at(at) = v;
    return b;
  };
  Tree t;
  run("mformat -C -f 1440 -i " + q(t / "fat.img") + " ::");
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* want;  // the file system, or "" for none
  } cases[] = {
      {"DD", dd.bytes, "AmigaDOS OFS: a"},
      {"HD", hd.bytes, "AmigaDOS FFS: a"},
      {"84 cylinders", wide.bytes, "AmigaDOS OFS: a"},
      {"a DD disk's image of 88 cylinders", grown(dd.bytes, 88 * 22), "AmigaDOS OFS: a"},
      {"an HD disk's image of 84 cylinders", grown(hd.bytes, 84 * 44), "AmigaDOS FFS: a"},
      {"cut short after the root", grown(dd.bytes, 881), "AmigaDOS OFS: "},
      {"cut short before the root", grown(dd.bytes, 880), ""},
      {"no DOS", changed(dd.bytes, 0, 'K'), ""},
      {"an unknown kind", changed(dd.bytes, 3, 8), ""},
      {"a root that is not sound", changed(dd.bytes, dd.at(dd.root, 0x1B1), 'x'), ""},
      {"a root of another kind", changed(dd.bytes, dd.at(dd.root, 0x1FF), 2), ""},
      {"a FAT floppy", load(t / "fat.img"), ""},
      {"nothing", {}, ""},
  };
  for (const auto& c : cases) {
    dos::Medium m;
    m.bytes = std::make_unique<dos::MemorySource>(c.bytes.data(), c.bytes.size());
    auto v = dos::probe_amiga(m);
    EXPECT_EQ(v ? v->filesystem() + ": " + tree(*v) : "", c.want) << c.what;
    EXPECT_EQ(m.bytes == nullptr, v != nullptr) << c.what;
  }
}

// A decoded disk's holes read as read errors: an entry whose block is in
// one (a directory's block is its table too) is not listed, a root in one
// is no disk.
TEST(AmigaDamaged, HolesOfADecodedDisk) {
  adf::Disk d = adf::write({}, {adf::file("a", "a"), adf::file("b", "b"), adf::dir("Sub", {adf::file("inner", "i")})});
  auto over = [&](uint32_t block) {
    dos::image::Raw raw;
    raw.bytes = d.bytes;
    raw.holes = {{d.at(block), d.at(block + 1)}};
    dos::Medium m;
    m.bytes = std::make_unique<dos::DecodedSource>(std::move(raw));
    return dos::probe_amiga(m);
  };
  auto sub = over(d.header.at("/Sub"));
  ASSERT_TRUE(sub);
  EXPECT_EQ(tree(*sub), "a b");
  auto file = over(d.header.at("/b"));
  ASSERT_TRUE(file);
  EXPECT_EQ(tree(*file), "a Sub(inner)");
  EXPECT_FALSE(over(d.root));
}

// Directories deeper than DOS can name (32 levels) cannot be listed.
TEST(AmigaDamaged, DeeperThanDosCanName) {
  adf::Node deepest = adf::file("f", "f");
  for (int i = 33; i >= 1; i--) deepest = adf::dir("D" + std::to_string(i), {deepest});
  adf::Disk d = adf::write({}, {deepest});
  auto v = open_bytes(d.bytes);
  ASSERT_TRUE(v);
  dos::DirPath path;
  std::vector<dos::DirEntry> es;
  for (int i = 1; i <= 32; i++) {
    path.push_back("D" + std::to_string(i));
    ASSERT_TRUE(v->list(path, es)) << i;
    ASSERT_EQ(es.size(), 1u);
  }
  path.push_back("D33");
  EXPECT_FALSE(v->list(path, es));
}

// A refresh forgets what was read: the disk written over in place is read
// afresh, and one that holds no Amiga file system any more holds no disk.
TEST(AmigaDrive, RefreshReadsTheDiskAfresh) {
  Tree t;
  adf::Options o;
  o.label = "First";
  std::string img = save_disk(t, adf::write(o, {adf::file("one", "1")}));
  auto v = dos::open_drive(img.c_str());
  ASSERT_TRUE(v);
  EXPECT_EQ(tree(*v), "one");
  o.label = "Second";
  std::vector<uint8_t> second = adf::write(o, {adf::file("two", "2"), adf::dir("d", {})}).bytes;
  std::FILE* f = std::fopen(img.c_str(), "r+b");
  ASSERT_TRUE(f);
  std::fwrite(second.data(), 1, second.size(), f);
  std::fclose(f);
  v->refresh();
  EXPECT_EQ(tree(*v), "two d()");
  EXPECT_EQ(v->label(), "Second");
  run("dd if=/dev/zero of=" + q(img) + " bs=512 count=2 conv=notrunc status=none");
  v->refresh();
  EXPECT_EQ(tree(*v), "(!)");
  EXPECT_EQ(v->label(), "");
  dos::dfree df;
  EXPECT_FALSE(v->free_space(df));
}

// An ADF packed by gzip (.adz) is unpacked and read as the ADF itself.
TEST(AmigaDrive, PackedAdz) {
  Tree t;
  std::string img = save_disk(t, adf::write({}, sample()), "disk.adf");
  run("gzip -c " + q(img) + " > " + q(t / "disk.adz"));
  auto raw = dos::open_drive(img.c_str());
  auto packed = dos::open_drive((t / "disk.adz").c_str());
  ASSERT_TRUE(raw);
  ASSERT_TRUE(packed);
  EXPECT_EQ(packed->filesystem(), "AmigaDOS OFS");
  EXPECT_EQ(our_list(*packed), our_list(*raw));
}

// The program itself on an Amiga disk: the list's rows, with the label for
// the title and no date where the disk holds none; a sleeve of its files
// with the bitmap's free bytes.
TEST(AmigaDrive, ThroughTheProgram) {
  Tree t;
  adf::Options o;
  o.label = "Games 3";
  adf::Disk d = adf::write(o, {adf::file("Prime.exe", std::string(183296, 'p'), adf::stamp(1992, 11, 3, 14, 20, 6)),
                               adf::file("Clockless", "c", adf::stamp(1978, 1, 1, 0, 1, 0)),
                               adf::dir("Saves", {adf::file("slot1", std::string(10, 's'), adf::stamp(1993, 2, 3))},
                                        adf::stamp(1993, 2, 3))});
  std::string img = save_disk(t, d, "games3.adf");
  fjtest::Command c;
  c.argv = {FJ_BINARY, "--list=csv", img};
  c.env = {{"TZ", "UTC"}};
  c.unset_prefixes = {"FLOPPYJACKET_"};
  Result list = fjtest::run(c);
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out,
            "disk,title,path,type,size,date,time,long_name,attributes\r\n" + img + ",GAMES 3,\\,dir,,,,,D\r\n" +
                img + ",GAMES 3,\\Games 3,label,,,,,V\r\n" + img +
                ",GAMES 3,\\PRIME.EXE,file,183296,1992-11-03,14:20:06,Prime.exe,A\r\n" + img +
                ",GAMES 3,\\CLOCKL~1,file,1,,,Clockless,A\r\n" + img +
                ",GAMES 3,\\SAVES,dir,,1993-02-03,00:00:00,Saves,D\r\n" + img +
                ",GAMES 3,\\SAVES\\SLOT1,file,10,1993-02-03,00:00:00,slot1,A\r\n");

  c.argv = {FJ_BINARY, "-o", "-", "-t", "T", img};
  Result sleeve = fjtest::run(c);
  EXPECT_EQ(sleeve.status, 0) << sleeve.err;
  EXPECT_EQ(sleeve.err, "");
  for (const std::string& row : {file_row("PRIME.EXE", "11-03-92", 183296), file_row("CLOCKL~1", "", 1),
                                 file_row("SLOT1", "02-03-93", 10), std::string("[SAVES]")})
    EXPECT_NE(sleeve.out.find(row), std::string::npos) << row;
  char free[32];
  snprintf(free, sizeof free, "Bytes free: %7u", d.free * 512);
  EXPECT_NE(sleeve.out.find(free), std::string::npos) << free;
}

}  // namespace
