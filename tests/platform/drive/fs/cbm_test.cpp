// The Commodore drive against cc1541's own listing of the images it makes:
// D64 (35 and 40 tracks), D71 and D81, with and without error bytes; names
// from PETSCII, the file types, BLOCKS FREE, the disk's name and ID, bad
// blocks, broken directory chains, and the disks the probe must leave alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/drive/fs/cbm.h"
#include "support/fat_images.h"

namespace {

using namespace fjtest;
using Bytes = std::vector<uint8_t>;

// Where block (track, sector) lies in an image: the 1541's speed zones
// (repeated on the 1571's second side from track 36), or 40 blocks a track
// on the 1581.
size_t block_at(unsigned track, unsigned sector, bool d81 = false) {
  if (d81) return ((track - 1) * 40 + sector) * 256;
  size_t n = 0;
  for (unsigned t = 1; t < track; t++) {
    unsigned z = t > 35 ? t - 35 : t;
    n += z <= 17 ? 21 : z <= 24 ? 19 : z <= 30 ? 18 : 17;
  }
  return (n + sector) * 256;
}

// Host files of known sizes in t, for cc1541 to write.
void host_files(const Tree& t) {
  for (auto [name, size] : {std::pair{"f300", 300}, {"f5k", 5000}, {"f20k", 20000}})
    write_file(t / name, std::string(size_t(size), 'x'));
}

// An image cc1541 makes in t from the host files, with the options given.
std::string make(const Tree& t, const std::string& name, const std::string& options) {
  host_files(t);
  std::string img = t / name;
  run("cd " + q(t.path()) + " && cc1541 -q " + options + " " + q(name));
  return img;
}

// One file as cc1541 lists it: blocks, name, type letters, locked ("<")
// and left open ("*").
struct Listed {
  long blocks;
  std::string name, type;
  bool locked, open;
};

struct Oracle {
  std::vector<Listed> files;
  long free = -1;
};

Oracle cc1541_listing(const std::string& img) {
  Oracle o;
  std::istringstream in(run("cc1541 " + q(img)));
  static const std::regex file(R"re(^(\d+) +"(.*)" *(\*?)([a-z?]{3})(<?) *$)re"), free(R"(^(\d+) blocks free\.)");
  std::smatch m;
  for (std::string line; std::getline(in, line);) {
    if (std::regex_match(line, m, file))
      o.files.push_back({std::stol(m[1]), m[2], m[4], m[5] == "<", m[3] == "*"});
    else if (std::regex_search(line, m, free))
      o.free = std::stol(m[1]);
  }
  return o;
}

std::string extension(const dos::DirEntry& e) {
  const char* dot = std::strchr(e.name, '.');
  return dot ? dot + 1 : "";
}

// Error bytes after the image's blocks: code for each, bad for a few.
void add_error_bytes(const std::string& img, uint8_t code = 1, const std::vector<size_t>& bad = {},
                     uint8_t bad_code = 5) {
  Bytes b = load(img);
  size_t blocks = b.size() / 256;
  b.resize(b.size() + blocks, code);
  for (size_t k : bad) b[blocks * 256 + k] = bad_code;
  save(img, b);
}

struct Format {
  const char* name;
  const char* file;     // the image, whose extension tells cc1541 its kind
  const char* options;  // cc1541's, for the disk as a whole
  long extra_free;      // blocks free that cc1541's count leaves out
  bool errors;          // error bytes appended, all "no error"
  const char* filesystem;
};

void PrintTo(const Format& f, std::ostream* os) { *os << f.name; }

class CbmFormat : public ::testing::TestWithParam<Format> {};

// Every file of the directory, in its order, as cc1541 lists it: names,
// blocks as bytes, types as the extension, locked files read-only; more
// than eight files, so the directory runs over several blocks. Then the
// free blocks, the disk's name and ID, and the file system's name.
TEST_P(CbmFormat, MatchesCc1541) {
  const Format& f = GetParam();
  Tree t;
  std::string img = make(t, f.file,
                         std::string(f.options) +
                             " -n 'fj test' -i ab -f alpha -w f300 -T SEQ -f beta -w f5k -T USR -f gamma -w f300"
                             " -T REL -f delta -w f5k -T DEL -f epsilon -w f300 -P -f zeta -w f20k -O -f eta -w f300"
                             " -f 'theta 2' -w f300 -f iota -w f5k -f kappa -w f20k -f lambda -w f300");
  Oracle o = cc1541_listing(img);
  if (f.errors) add_error_bytes(img);
  ASSERT_EQ(o.files.size(), 11u);

  auto drive = dos::open_drive(img.c_str());
  ASSERT_TRUE(drive);
  EXPECT_EQ(drive->filesystem(), f.filesystem);
  std::vector<dos::DirEntry> es;
  ASSERT_TRUE(drive->list({}, es));
  ASSERT_EQ(es.size(), o.files.size());
  for (size_t i = 0; i < es.size(); i++) {
    const Listed& l = o.files[i];
    SCOPED_TRACE(l.name);
    EXPECT_EQ(es[i].long_name, upper(l.name));
    EXPECT_EQ(es[i].fsize, l.blocks * 254);
    EXPECT_EQ(extension(es[i]), upper(l.type));
    EXPECT_EQ(bool(es[i].attrib & dos::FA_RDONLY), l.locked);
    EXPECT_FALSE(es[i].dated);
  }
  EXPECT_STREQ(es[0].name, "ALPHA.PRG");
  EXPECT_STREQ(es[7].name, "THETA2~1.PRG");  // a blank is lost: a tail
  EXPECT_TRUE(o.files[6].open);

  dos::dfree df;
  ASSERT_TRUE(drive->free_space(df));
  EXPECT_EQ(df.df_avail, o.free + f.extra_free);
  EXPECT_EQ(df.df_bsec, 254);
  EXPECT_EQ(df.df_sclus, 1);
  EXPECT_LE(df.df_avail, df.df_total);
  EXPECT_EQ(drive->label(), "FJ TEST");
  EXPECT_EQ(drive->serial(), "AB");
}

// cc1541 counts no block of tracks 36-40: SpeedDOS and DolphinDOS, which
// formatted them, do.
INSTANTIATE_TEST_SUITE_P(
    Images, CbmFormat,
    ::testing::Values(Format{"d64", "a.d64", "", 0, false, "Commodore DOS 1541"},
                      Format{"d64_errors", "a.d64", "", 0, true, "Commodore DOS 1541"},
                      Format{"d64_speeddos", "a.d64", "-4", 85, false, "Commodore DOS 1541"},
                      Format{"d64_dolphindos", "a.d64", "-5", 85, false, "Commodore DOS 1541"},
                      Format{"d64_40_errors", "a.d64", "-4", 85, true, "Commodore DOS 1541"},
                      Format{"d71", "a.d71", "", 0, false, "Commodore DOS 1571"},
                      Format{"d71_errors", "a.d71", "", 0, true, "Commodore DOS 1571"},
                      Format{"d81", "a.d81", "", 0, false, "Commodore DOS 1581"},
                      Format{"d81_errors", "a.d81", "", 0, true, "Commodore DOS 1581"}),
    [](const auto& info) { return std::string(info.param.name); });

// Names in PETSCII: the letters of both sets as capitals, the pound, arrows,
// lines and blocks as their look-alikes, controls as U+FFFD, the name ended
// by the first shifted space; the short name in code page 437 with the
// type's letters, unless the name has an extension of its own.
TEST(CbmNames, PetsciiToUnicodeAndShortNames) {
  struct Case {
    const char* petscii;  // as cc1541's -f takes it
    const char* type;
    const char* long_name;
    const char* short_name;  // code page 437
  } cases[] = {
      {"#c1#c2#c3", "PRG", "ABC", "ABC.PRG"},
      {"#61#62#63d", "PRG", "ABCD", "ABCD.PRG"},
      {"notes.txt", "SEQ", "NOTES.TXT", "NOTES.TXT"},
      {"game v1.2", "PRG", "GAME V1.2", "GAMEV1~1.PRG"},
      {"#5c5 #ff", "SEQ", "£5 π", "\x9C" "5\xE3~1.SEQ"},
      {"#a1#a2#b0#ae", "USR", "▌▄┌┐", "\xDD\xDC\xDA\xBF.USR"},
      {"x#12y#0d", "PRG", "X\uFFFDY\uFFFD", "X_Y_~1.PRG"},
      {"run#a0,8,1", "PRG", "RUN", "RUN.PRG"},
      {"a#5eb#5f", "PRG", "A↑B←", "A_B_~1.PRG"},
      {"#7b#7d#7e#7f#60", "PRG", "┼│π◥─", "\xC5\xB3\xE3_\xC4~1.PRG"},
      {"data", "PRG", "DATA", "DATA.PRG"},
      {"data.prg", "PRG", "DATA.PRG", "DATA~1.PRG"},
  };
  std::string files;
  for (const Case& c : cases) files += std::string(" -T ") + c.type + " -f '" + c.petscii + "' -w f300";
  Tree t;
  std::string img = make(t, "names.d64", files);
  auto drive = dos::open_drive(img.c_str());
  ASSERT_TRUE(drive);
  std::vector<dos::DirEntry> es;
  ASSERT_TRUE(drive->list({}, es));
  ASSERT_EQ(es.size(), std::size(cases));
  for (size_t i = 0; i < es.size(); i++) {
    SCOPED_TRACE(cases[i].petscii);
    EXPECT_EQ(es[i].long_name, cases[i].long_name);
    EXPECT_STREQ(es[i].name, cases[i].short_name);
  }
}

// The type byte as cc1541 writes it for -T N: 0 is a scratched file, not
// listed; any other is, open or closed, with its type's letters where a
// drive knows the type (5 is the 1581's partition) and none where not.
TEST(CbmTypes, EveryEntryButTheScratched) {
  const std::pair<int, const char*> types[] = {{0x82, "PRG"}, {0x00, nullptr}, {0x02, "PRG"}, {0x80, "DEL"},
                                               {0x20, "DEL"}, {0x85, "CBM"},   {0x87, ""},     {0xC1, "SEQ"}};
  std::string files;
  for (size_t i = 0; i < std::size(types); i++)
    files += " -T " + std::to_string(types[i].first) + " -f t" + std::to_string(i) + " -w f300";
  Tree t;
  std::string img = make(t, "types.d64", files);
  Oracle o = cc1541_listing(img);
  auto drive = dos::open_drive(img.c_str());
  ASSERT_TRUE(drive);
  std::vector<dos::DirEntry> es;
  ASSERT_TRUE(drive->list({}, es));
  ASSERT_EQ(es.size(), o.files.size());
  size_t k = 0;
  for (size_t i = 0; i < std::size(types); i++) {
    if (!types[i].second) continue;
    SCOPED_TRACE(types[i].first);
    ASSERT_LT(k, es.size());
    EXPECT_EQ(es[k].long_name, "T" + std::to_string(i));
    EXPECT_EQ(extension(es[k]), types[i].second);
    EXPECT_EQ(bool(es[k].attrib & dos::FA_RDONLY), bool(types[i].first & 0x40));
    EXPECT_EQ(o.files[k].name, "t" + std::to_string(i));
    k++;
  }
}

// BLOCKS FREE of empty disks: every track but the directory's; tracks 36-40
// only where SpeedDOS or DolphinDOS keep their BAM entries, and those that
// agree with their maps; a 1571's second side where the disk is formatted
// double-sided, from the counts that agree with its maps, wherever they are.
TEST(CbmFree, AsTheDriveCounts) {
  struct Case {
    const char* name;
    const char* file;
    const char* options;
    std::function<void(Bytes&)> patch;
    unsigned free, total;  // blocks
  } cases[] = {
      {"1541", "e.d64", "", nullptr, 664, 664},
      {"40 tracks, no DOS for them", "e.d64", "", [](Bytes& b) { b.resize(196608); }, 664, 664},
      {"SpeedDOS", "e.d64", "-4", nullptr, 749, 749},
      {"DolphinDOS", "e.d64", "-5", nullptr, 749, 749},
      {"SpeedDOS entry against its map", "e.d64", "-4", [](Bytes& b) { b[block_at(18, 0) + 0xC0] = 16; }, 664, 664},
      {"1571, counts beside the maps", "e.d71", "", nullptr, 1346, 1347},
      {"1571, counts in 18/0", "e.d71", "",
       [](Bytes& b) {
         std::copy_n(&b[block_at(53, 0) + 0xDD], 35, &b[block_at(18, 0) + 0xDD]);
         std::fill_n(&b[block_at(53, 0) + 0xDD], 35, 0);
       },
       1346, 1347},
      {"1571 disk formatted single-sided", "e.d71", "", [](Bytes& b) { b[block_at(18, 0) + 3] = 0; }, 664, 664},
      {"1581", "e.d81", "", nullptr, 3160, 3160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree t;
    std::string img = make(t, c.file, c.options);
    if (c.patch) {
      Bytes b = load(img);
      c.patch(b);
      save(img, b);
    }
    auto drive = dos::open_drive(img.c_str());
    ASSERT_TRUE(drive);
    dos::dfree df;
    ASSERT_TRUE(drive->free_space(df));
    EXPECT_EQ(df.df_avail, c.free);
    EXPECT_EQ(df.df_total, c.total);
  }
}

// The disk's name as the volume label, in code page 437; the ID as given.
TEST(CbmLabel, NameAndId) {
  struct Case {
    const char* options;
    const char* label;
    const char* serial;
  } cases[] = {
      {"-n 'my disk' -i 2a", "MY DISK", "2A"},
      {"-n '#d0#c5#d4 #ff  ' -i '#a0#a0'", "PET \xE3", ""},
      {"-n 'a#5e#12' -i 'z#5c'", "A__", "Z\x9C"},
      {"-n '#a0x' -i 01", "", "01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    for (const char* file : {"l.d64", "l.d81"}) {
      Tree t;
      std::string img = make(t, file, c.options);
      auto drive = dos::open_drive(img.c_str());
      ASSERT_TRUE(drive);
      EXPECT_EQ(drive->label(), c.label);
      EXPECT_EQ(drive->serial(), c.serial);
    }
  }
}

// A D64 of twenty files, whose directory is three blocks long: block k of
// its chain (0 = 18/1) and the image's bytes.
struct ThreeBlocks {
  Tree t;
  std::string img;
  Bytes bytes;
  size_t chain[3];
  ThreeBlocks() {
    std::string files;
    for (int i = 0; i < 20; i++) files += " -f f" + std::to_string(i) + " -w f300";
    img = make(t, "dir.d64", files);
    bytes = load(img);
    size_t at = block_at(18, 1);
    for (size_t& c : chain) {
      c = at;
      at = block_at(bytes[at], bytes[at + 1]);
    }
    EXPECT_EQ(bytes[chain[2]], 0);  // the last
  }
  std::vector<dos::DirEntry> listed(bool* ok = nullptr) {
    save(img, bytes);
    std::vector<dos::DirEntry> es;
    auto drive = dos::open_drive(img.c_str());
    bool listed = drive && drive->list({}, es);
    if (ok) *ok = listed;
    else EXPECT_TRUE(listed);
    return es;
  }
};

// A chain that loops or leads off the disk is listed as far as it goes,
// each block once.
TEST(CbmDamaged, DirectoryChains) {
  struct Case {
    const char* name;
    std::function<void(ThreeBlocks&)> patch;
    size_t files;
  } cases[] = {
      {"whole", [](ThreeBlocks&) {}, 20},
      {"the last block links to the first",
       [](ThreeBlocks& d) { d.bytes[d.chain[2]] = 18, d.bytes[d.chain[2] + 1] = 1; }, 20},
      {"the second links to itself",
       [](ThreeBlocks& d) { d.bytes[d.chain[1] + 1] = uint8_t(d.bytes[d.chain[0] + 1]); }, 16},
      {"the first links past the last track", [](ThreeBlocks& d) { d.bytes[d.chain[0]] = 36; }, 8},
      {"the first links past the track's sectors", [](ThreeBlocks& d) { d.bytes[d.chain[0] + 1] = 19; }, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThreeBlocks d;
    c.patch(d);
    std::vector<dos::DirEntry> es = d.listed();
    ASSERT_EQ(es.size(), c.files);
    for (size_t i = 0; i < es.size(); i++) EXPECT_EQ(es[i].long_name, "F" + std::to_string(i));
  }
}

// Error bytes: a block whose byte tells of an error cannot be read. The
// directory's first block makes it unreadable; a later one ends it; a
// file's own blocks are never read; the BAM's leaves no disk to know.
TEST(CbmDamaged, ErrorBytes) {
  struct Case {
    const char* name;
    uint8_t code;  // of every block
    std::function<size_t(ThreeBlocks&)> bad;  // a block's byte offset; SIZE_MAX for none
    uint8_t bad_code;
    bool opens, lists;
    size_t files;
  } cases[] = {
      {"all well", 1, [](ThreeBlocks&) { return SIZE_MAX; }, 0, true, true, 20},
      {"none recorded", 0, [](ThreeBlocks&) { return SIZE_MAX; }, 0, true, true, 20},
      {"the first directory block", 1, [](ThreeBlocks& d) { return d.chain[0]; }, 5, true, false, 0},
      {"the second directory block", 1, [](ThreeBlocks& d) { return d.chain[1]; }, 4, true, true, 8},
      {"a file's block", 1, [](ThreeBlocks& d) { return block_at(d.bytes[d.chain[0] + 3], d.bytes[d.chain[0] + 4]); },
       2, true, true, 20},
      {"the BAM", 1, [](ThreeBlocks&) { return block_at(18, 0); }, 9, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThreeBlocks d;
    size_t bad = c.bad(d);
    d.bytes.resize(d.bytes.size() + 683, c.code);
    if (bad != SIZE_MAX) d.bytes[174848 + bad / 256] = c.bad_code;
    save(d.img, d.bytes);
    auto drive = dos::open_drive(d.img.c_str());
    ASSERT_EQ(bool(drive), c.opens);
    if (!drive) continue;
    std::vector<dos::DirEntry> es;
    EXPECT_EQ(drive->list({}, es), c.lists);
    EXPECT_EQ(es.size(), c.files);
  }
}

// The probe takes a Commodore disk, known by its size and BAM, and leaves
// anything else as it was: other disks of the same sizes above all.
TEST(CbmProbe, TakesOnlyItsOwn) {
  Tree t;
  std::string d64 = make(t, "p.d64", "-f a -w f300"), d81 = make(t, "p.d81", "-f a -w f300");
  std::string hfs = t / "mac.img", fat = t / "fat.img";
  run("dd if=/dev/zero of=" + q(hfs) + " bs=1024 count=800 2>/dev/null && hformat -l MAC " + q(hfs) + " >/dev/null");
  run("mformat -C -t 80 -h 2 -s 10 -i " + q(fat) + " ::");
  struct Case {
    const char* name;
    std::string image;
    std::function<void(Bytes&)> patch;
    bool taken;
  } cases[] = {
      {"a D64", d64, nullptr, true},
      {"a D81", d81, nullptr, true},
      {"zeros of a D64's size", d64, [](Bytes& b) { std::fill(b.begin(), b.end(), 0); }, false},
      {"a D64 a byte longer", d64, [](Bytes& b) { b.push_back(0); }, false},
      {"a BAM that links off the directory track", d64, [](Bytes& b) { b[block_at(18, 0)] = 17; }, false},
      {"a track with more blocks free than it has", d64, [](Bytes& b) { b[block_at(18, 0) + 4 * 20] = 20; }, false},
      {"a D81 BAM without the version's complement", d81, [](Bytes& b) { b[block_at(40, 2, true) + 3] = 0; },
       false},
      {"an 800K HFS disk", hfs, nullptr, false},
      {"an 800K FAT disk", fat, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = load(c.image);
    if (c.patch) c.patch(b);
    dos::Medium m;
    m.bytes = std::make_unique<dos::MemorySource>(b.data(), b.size());
    auto v = dos::probe_cbm(m);
    EXPECT_EQ(bool(v), c.taken);
    EXPECT_EQ(m.bytes == nullptr, c.taken);
  }
}

// An image changed in place is read afresh at the refresh: another disk,
// even of another drive, or none.
TEST(CbmRefresh, ReadsTheImageAfresh) {
  Tree t;
  std::string img = make(t, "r.d64", "-n first -f one -w f300");
  std::string other = make(t, "o.d81", "-n second -f two -w f300 -f three -w f300");
  auto drive = dos::open_drive(img.c_str());
  ASSERT_TRUE(drive);
  std::vector<dos::DirEntry> es;
  ASSERT_TRUE(drive->list({}, es));
  ASSERT_EQ(es.size(), 1u);

  run("cat " + q(other) + " > " + q(img));
  drive->refresh();
  EXPECT_EQ(drive->filesystem(), "Commodore DOS 1581");
  EXPECT_EQ(drive->label(), "SECOND");
  ASSERT_TRUE(drive->list({}, es));
  EXPECT_EQ(es.size(), 2u);

  run("head -c 1000 /dev/zero > " + q(img));
  drive->refresh();
  EXPECT_FALSE(drive->list({}, es));
  EXPECT_EQ(drive->label(), "");
  dos::dfree df;
  EXPECT_FALSE(drive->free_space(df));
}

}  // namespace
