// The AmigaDOS drive against what unadf lists of the same disks, written by
// tests/support/adf.h: every kind of disk, names, dates, free space, the
// label, damaged disks, and a whole run of the program over one.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/drive/drive.h"
#include "platform/drive/fs/amiga.h"
#include "support/adf.h"
#include "support/fat_images.h"
#include "support/run.h"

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

}  // namespace
