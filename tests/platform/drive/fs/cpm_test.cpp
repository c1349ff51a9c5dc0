// The CP/M volume against what cpmtools writes and lists: every disk
// definition of the table, names and attributes, user areas, CP/M 3 time
// stamps and labels, the probe's choice among definitions, and damaged
// directories.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/drive/drive.h"
#include "platform/drive/fs/cpm.h"
#include "support/cpm_images.h"

namespace {

using namespace fjtest;

// The host files every definition's disk gets, in user areas 0, 5 and 15:
// an empty file, a last record cut short, several extents of 16K, a block
// past an 8-bit entry's sixteen.
struct Put {
  const char* to;
  size_t size;
};
const Put kPuts[] = {
    {"0:empty", 0},      {"0:short.txt", 100}, {"0:two.ext", 17000}, {"0:big.dat", 34000},
    {"5:five.com", 128}, {"15:last.bin", 16385},
};

std::string fill(const Tree& t, const std::string& img, const std::string& fmt) {
  for (const Put& p : kPuts) {
    std::string host = t / (std::string("h") + std::to_string(&p - kPuts));
    write_file(host, std::string(p.size, 'x'));
    cpm_put(img, fmt, host, p.to);
  }
  return img;
}

class CpmDefinition : public ::testing::TestWithParam<const char*> {};

// Chosen by name, the definition reads the disk cpmtools made by the same
// name as cpmls lists it, and counts the free space the files leave; found
// by the probe, the disk gives the same files.
TEST_P(CpmDefinition, ListsWhatCpmlsLists) {
  std::string fmt = GetParam();
  Tree t;
  std::string img = fill(t, cpm_image(t, fmt), fmt);
  std::vector<CpmFile> theirs = cpmls(img, fmt);
  ASSERT_EQ(theirs.size(), std::size(kPuts));

  DiskDef d = diskdef(fmt);
  long used = 0;
  for (const Put& p : kPuts) used += (long(p.size) + d.blocksize - 1) / d.blocksize;
  long free = (d.blocks() - d.dir_blocks() - used) * d.blocksize;
  {
    ChosenCpmFormat chosen(fmt.c_str());
    auto v = dos::open_drive(img.c_str());
    ASSERT_TRUE(v);
    EXPECT_EQ(v->filesystem(), "CP/M (" + fmt + ")");
    EXPECT_EQ(cpm_files(*v), theirs);
    dos::dfree df;
    ASSERT_TRUE(v->free_space(df));
    EXPECT_EQ(long(df.df_avail) * df.df_bsec * df.df_sclus, free);
    EXPECT_EQ(long(df.df_total) * df.df_bsec * df.df_sclus, (d.blocks() - d.dir_blocks()) * d.blocksize);
  }
  auto v = dos::open_drive(img.c_str());
  ASSERT_TRUE(v);
  EXPECT_EQ(cpm_files(*v), theirs) << v->filesystem();
  dos::dfree df;
  ASSERT_TRUE(v->free_space(df));
  EXPECT_EQ(long(df.df_avail) * df.df_bsec * df.df_sclus, free) << v->filesystem();
}

INSTANTIATE_TEST_SUITE_P(
    Diskdefs, CpmDefinition,
    ::testing::Values("ibm-3740", "kpii", "kpiv", "osborne1", "osb1sssd", "osborne4", "cpcdata", "cpcsys", "pcw",
                      "cf2dd", "ibm-8ss", "ibm-8ds", "ibmpc-514ss", "ibmpc-514ds", "cpm86-720", "pc1.2m", "apple-do",
                      "apple-po", "epsqx10", "morsddd", "mordsdd", "dec_pro", "v1050", "microbee40", "dreamdisk80",
                      "bw12", "bw14", "nsfd", "mdsad175", "mdsad350", "mds-sd", "mds-dd", "heassdd8", "lobo2",
                      "lobo3", "zena", "rm-sd", "rm-dd", "rm-qd", "svi707", "amp1", "amp2", "amp3", "amp4",
                      "ampdsdd80", "zen7", "zen8", "icl-comet-525ss", "1715", "17153", "pmc101", "p112", "altdsdd",
                      "electroglas", "nc200cpm", "alpha", "interak", "fdd3000", "fdd3000_2", "scp624", "scp780",
                      "HP25"),
    [](const auto& i) {
      std::string n = i.param;
      for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

// The entry of a file in the image's directory, which starts at byte dir,
// by its name without the attribute bits.
size_t slot_of(const std::vector<uint8_t>& b, size_t dir, const char* name11, int user = 0) {
  for (size_t at = dir; at + 32 <= b.size(); at += 32)
    if (b[at] == user && std::equal(name11, name11 + 11, &b[at + 1], [](char c, uint8_t d) { return c == (d & 0x7F); }))
      return at;
  ADD_FAILURE() << name11 << " not in the directory";
  return dir;
}

const dos::DirEntry* find(const std::vector<dos::DirEntry>& es, const std::string& name) {
  for (const dos::DirEntry& e : es)
    if (name == e.name) return &e;
  return nullptr;
}

// Names as cpmcp writes them and as a disk may hold them (small letters,
// attribute bits in the name), the three attributes, and the user areas as
// directories: one only for an area that holds a file, each named USERn
// even when user 0 has a file of that name.
TEST(Cpm, NamesAttributesAndUserAreas) {
  Tree t;
  const std::string fmt = "kpii";
  std::string img = cpm_image(t, fmt);
  write_file(t / "f", "some bytes");
  for (const char* to : {"0:readme.txt", "0:sys.com", "0:arc.bak", "0:a+b.txt", "0:user3", "0:mixed.txt",
                         "3:hello.txt", "10:ten", "15:last.one"})
    cpm_put(img, fmt, t / "f", to);
  run("cpmchattr -f kpii " + q(img) + " r 0:readme.txt && cpmchattr -f kpii " + q(img) +
      " s 0:sys.com && cpmchattr -f kpii " + q(img) + " a 0:arc.bak && cpmchattr -f kpii " + q(img) +
      " 1 0:mixed.txt");
  auto b = load(img);
  size_t mixed = slot_of(b, 5120, "MIXED   TXT");
  memcpy(&b[mixed + 2], "ixed", 4);  // "Mixed.TXT"; f1' stays set on the M
  b[mixed + 10] = 'x';               // "Mixed.TxT"
  save(img, b);

  auto v = dos::open_drive(img.c_str());
  ASSERT_TRUE(v);
  EXPECT_EQ(v->filesystem(), "CP/M (kpii)");
  std::vector<dos::DirEntry> root;
  ASSERT_TRUE(v->list({}, root));
  std::vector<std::string> names;
  for (const dos::DirEntry& e : root) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"README.TXT", "SYS.COM", "ARC.BAK", "A_B~1.TXT", "USER3~1",
                                             "MIXED.TXT", "USER3", "USER10", "USER15"}));
  struct Want {
    const char* name;
    const char* long_name;
    uint8_t attrib;
  };
  const Want wants[] = {
      {"README.TXT", "README.TXT", dos::FA_RDONLY | dos::FA_ARCH},
      {"SYS.COM", "SYS.COM", dos::FA_SYSTEM | dos::FA_HIDDEN | dos::FA_ARCH},
      {"ARC.BAK", "ARC.BAK", 0},
      {"A_B~1.TXT", "A+B.TXT", dos::FA_ARCH},
      {"USER3~1", "USER3", dos::FA_ARCH},
      {"MIXED.TXT", "Mixed.TxT", dos::FA_ARCH},
      {"USER3", "", dos::FA_DIREC},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.name);
    const dos::DirEntry* e = find(root, w.name);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->long_name, w.long_name);
    EXPECT_EQ(e->attrib, w.attrib);
    EXPECT_FALSE(e->dated);
    if (!(e->attrib & dos::FA_DIREC)) {
      EXPECT_EQ(e->fsize, 10u);
    }
  }

  struct Path {
    dos::DirPath path;
    std::vector<std::string> names;  // empty: cannot be listed
  };
  const Path paths[] = {
      {{"USER3"}, {"HELLO.TXT"}},
      {{"user10"}, {"TEN"}},
      {{"USER15"}, {"LAST.ONE"}},
      {{"USER15", "..", "USER3"}, {"HELLO.TXT"}},
      {{"USER3", "."}, {"HELLO.TXT"}},
      {{"USER4"}, {}},
      {{"USER3~1"}, {}},
      {{"USER3", "HELLO.TXT"}, {}},
      {{".."}, {}},
  };
  for (const Path& p : paths) {
    std::vector<dos::DirEntry> es;
    bool listed = v->list(p.path, es);
    EXPECT_EQ(listed, !p.names.empty()) << p.path.back();
    std::vector<std::string> got;
    for (const dos::DirEntry& e : es) got.push_back(e.name);
    EXPECT_EQ(got, p.names) << p.path.back();
  }
  EXPECT_EQ(v->label(), "");
  EXPECT_EQ(v->serial(), "");
}

// CP/M 3's time stamps, as cpmtools writes them from a file's time and as
// cpmls -F reads them back: the update stamp, else the creation stamp; a
// day DOS cannot hold gives no date, and neither does a disk without
// stamps. The label entry names the volume.
TEST(Cpm, TimeStampsAndLabel) {
  Tree t;
  const std::string fmt = "cpcsys";
  std::string img = cpm_image(t, fmt, "-t -L 'MY DISK'");
  struct Stamp {
    const char* to;
    const char* host_time;  // UTC
    const char* date;       // as the list gives it; "" for none
    const char* time;
  };
  const Stamp stamps[] = {
      {"0:old.txt", "1999-05-06 07:08:09", "1999-05-06", "07:08"},
      {"0:new.txt", "2021-12-31 23:59:59", "2021-12-31", "23:59"},
      {"0:leap.txt", "2000-02-29 12:00:00", "2000-02-29", "12:00"},
      {"2:early.txt", "1979-06-01 10:00:00", "", ""},
      {"0:first.txt", "1980-01-01 00:00:00", "1980-01-01", "00:00"},
  };
  for (const Stamp& s : stamps) {
    std::string host = t / s.to;
    host.erase(host.find(':') - 1, 2);
    write_file(host, "x");
    run(std::string("touch -d '") + s.host_time + " UTC' " + q(host) + " && TZ=UTC cpmcp -p -f " + fmt + " " + q(img) +
        " " + q(host) + " " + s.to);
  }
  std::string listing = run("TZ=UTC cpmls -f " + fmt + " -F " + q(img));
  auto v = dos::open_drive(img.c_str());
  ASSERT_TRUE(v);
  EXPECT_EQ(v->label(), "MY DISK");
  std::vector<dos::DirEntry> root, two;
  ASSERT_TRUE(v->list({}, root));
  ASSERT_TRUE(v->list({"USER2"}, two));
  root.insert(root.end(), two.begin(), two.end());
  for (const Stamp& s : stamps) {
    std::string name = upper(std::string(s.to).substr(s.to[1] == ':' ? 2 : 3));
    SCOPED_TRACE(name);
    const dos::DirEntry* e = find(root, name);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->dated, *s.date != 0);
    char date[16] = "", time[8] = "";
    if (e->dated) {
      std::snprintf(date, sizeof date, "%04d-%02d-%02d", 1980 + (e->fdate >> 9), (e->fdate >> 5) & 15, e->fdate & 31);
      std::snprintf(time, sizeof time, "%02d:%02d", e->ftime >> 11, (e->ftime >> 5) & 63);
    }
    EXPECT_EQ(std::string(date), s.date);
    EXPECT_EQ(std::string(time), s.time);
    // cpmls -F shows the update stamp as MM/DD/YY HH:MM.
    std::string mdy = std::string(s.host_time).substr(5, 2) + "/" + std::string(s.host_time).substr(8, 2) + "/" +
                      std::string(s.host_time).substr(2, 2) + " " + std::string(s.host_time).substr(11, 5);
    std::string base = name.substr(0, name.find('.'));
    size_t row = listing.find("\n" + base + std::string(9 - base.size(), ' '));
    ASSERT_NE(row, std::string::npos) << listing;
    EXPECT_EQ(listing.substr(row + 1, listing.find('\n', row + 1) - row - 1).find(mdy) != std::string::npos, true)
        << listing;
  }

  // The stamps of the first file, in the fourth entry after the label's:
  // without its update stamp the creation stamp dates it; an hour that is
  // no BCD figure leaves midnight; the 0xE5 of a fresh directory is no day.
  auto b = load(img);
  size_t dir = 2 * 9 * 512, old = slot_of(b, dir, "OLD     TXT");
  ASSERT_EQ((old - dir) / 32 % 4, 1u);
  size_t stamp = dir + ((old - dir) / 32 | 3) * 32 + 1 + 10 * ((old - dir) / 32 % 4);
  ASSERT_EQ(b[stamp - 1 - 10 * ((old - dir) / 32 % 4)], 0x21);
  struct Edit {
    const char* name;
    std::vector<uint8_t> create, update;
    bool dated;
    uint16_t fdate, ftime;
  };
  const uint16_t day731 = 0 << 9 | 1 << 5 | 1;  // 1 January 1980
  const Edit edits[] = {
      {"no update stamp", {0xDB, 0x02, 0x12, 0x34}, {0, 0, 0, 0}, true, day731, 12 << 11 | 34 << 5},
      {"an hour of 0x2A", {0, 0, 0, 0}, {0xDB, 0x02, 0x2A, 0x00}, true, day731, 0},
      {"a minute of 0x60", {0, 0, 0, 0}, {0xDB, 0x02, 0x10, 0x60}, true, day731, 0},
      {"31 December 1979", {0, 0, 0, 0}, {0xDA, 0x02, 0x00, 0x00}, false, 0, 0},
      {"an update DOS cannot hold, a creation it can", {0xDB, 0x02, 0, 0}, {0xDA, 0x02, 0, 0}, false, 0, 0},
      {"the last day DOS holds", {0, 0, 0, 0}, {0x79, 0xB9, 0x23, 0x59}, true, uint16_t(127 << 9 | 12 << 5 | 31),
       23 << 11 | 59 << 5},
      {"the day after it", {0, 0, 0, 0}, {0x7A, 0xB9, 0x23, 0x59}, false, 0, 0},
      {"fresh: 0xE5", {0xE5, 0xE5, 0xE5, 0xE5}, {0xE5, 0xE5, 0xE5, 0xE5}, false, 0, 0},
      {"none", {0, 0, 0, 0}, {0, 0, 0, 0}, false, 0, 0},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    memcpy(&b[stamp], e.create.data(), 4);
    memcpy(&b[stamp + 4], e.update.data(), 4);
    save(img, b);
    v->refresh();
    ASSERT_TRUE(v->list({}, root));
    const dos::DirEntry* d = find(root, "OLD.TXT");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->dated, e.dated);
    EXPECT_EQ(d->fdate, e.fdate);
    EXPECT_EQ(d->ftime, e.ftime);
  }

  // A CP/M 2.2 disk keeps no dates and no label.
  std::string plain = cpm_image(t, "kpii", "", "plain.img");
  run("TZ=UTC cpmcp -p -f kpii " + q(plain) + " " + q(t / "old.txt") + " 0:plain.txt");
  v = dos::open_drive(plain.c_str());
  ASSERT_TRUE(v);
  ASSERT_TRUE(v->list({}, root));
  ASSERT_EQ(root.size(), 1u);
  EXPECT_FALSE(root[0].dated);
  EXPECT_EQ(v->label(), "");
}

// A file's size: to the end of its last extent's records, less what S1
// leaves unused of the last record where it counts the bytes in it.
TEST(Cpm, SizesFromRecords) {
  Tree t;
  std::string img = cpm_image(t, "kpii");
  write_file(t / "b", std::string(20000, 'b'));
  cpm_put(img, "kpii", t / "b", "0:b.txt");
  const auto good = load(img);
  size_t first = slot_of(good, 5120, "B       TXT"), last = first + 32;
  ASSERT_EQ(good[last + 12], 1);  // the second extent: 29 records, 32 bytes in the last
  struct Case {
    const char* name;
    int rc, s1;
    uint32_t size;
  };
  const Case cases[] = {
      {"as cpmcp wrote it", 29, 32, 20000},
      {"S1 0: a whole last record", 29, 0, 157 * 128},
      {"S1 128: no count", 29, 128, 157 * 128},
      {"one byte in the last record", 29, 1, 156 * 128 + 1},
      {"an empty last extent", 0, 0, 128 * 128},
      {"a full last extent", 128, 0, 256 * 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto b = good;
    b[last + 15] = uint8_t(c.rc), b[last + 13] = uint8_t(c.s1);
    save(img, b);
    auto v = dos::open_drive(img.c_str());
    ASSERT_TRUE(v);
    std::vector<dos::DirEntry> root;
    ASSERT_TRUE(v->list({}, root));
    ASSERT_EQ(root.size(), 1u);
    EXPECT_EQ(root[0].fsize, c.size);
  }
}

// A Kaypro 4 disk in an ImageDisk image: its second side numbers its
// sectors 10-19, so the image's shape has tracks of twenty, half of them
// never found. Closed up, the disk is the raw image cpmtools wrote; a
// sector read with an error stays a hole: in the directory, no disk.
TEST(Cpm, SidesNumberedApart) {
  Tree t;
  std::string raw = cpm_image(t, "kpiv", "", "raw.img");
  write_file(t / "f", std::string(30000, 'f'));
  cpm_put(raw, "kpiv", t / "f", "0:f.txt");
  cpm_put(raw, "kpiv", t / "f", "7:g.txt");
  auto b = load(raw);
  // bad: the track and sector read with a data error.
  auto imd = [&](int bad_track, int bad_sector) {
    std::string out = "IMD 1.18: 01/01/1990 00:00:00\r\n\x1A";
    for (int track = 0; track < 80; track++) {
      int cyl = track / 2, head = track % 2;
      out += {char(5), char(cyl), char(head), char(10), char(2)};
      for (int s = 0; s < 10; s++) out += char(head * 10 + s);
      for (int s = 0; s < 10; s++) {
        out += char(track == bad_track && s == bad_sector ? 5 : 1);
        out.append(reinterpret_cast<const char*>(&b[size_t(track * 10 + s) * 512]), 512);
      }
    }
    return out;
  };
  std::string img = t / "kaypro4.imd";
  write_file(img, imd(60, 2));
  auto v = dos::open_drive(img.c_str());
  ASSERT_TRUE(v);
  EXPECT_EQ(v->filesystem(), "CP/M (kpiv)");
  EXPECT_EQ(cpm_files(*v), cpmls(raw, "kpiv"));
  write_file(img, imd(1, 0));  // the directory's first sector
  v = dos::open_drive(img.c_str());
  EXPECT_TRUE(!v || v->filesystem() != "CP/M (kpiv)");
}

// Where two definitions read a disk alike, the choice: an Apple disk's
// sector order by the file's name, else by the files found; a CPC disk's
// kind by its sector numbers where the image records them, else by the
// directory whose data is its own (an empty one over data is none); a raw image with a copier's trailer or extra tracks, and
// a decoded disk that ends early, by their nearest definition.
TEST(Cpm, ProbeChoosesAmongDefinitions) {
  struct Case {
    const char* made;   // the definition cpmtools made the disk with
    int files;          // how many files it gets
    const char* as;     // the image's file name
    const char* make;   // a shell command making it of the raw %i, or "" to copy it
    const char* found;  // the definition the probe finds
  };
  const Case cases[] = {
      {"apple-do", 6, "a.do", "", "apple-do"},
      {"apple-do", 6, "a.dsk", "", "apple-do"},
      {"apple-po", 6, "a.po", "", "apple-po"},
      {"apple-po", 6, "a.PO", "", "apple-po"},
      {"apple-po", 6, "a.po.gz", "gzip -c %i", "apple-po"},
      {"apple-po", 6, "a.dsk", "", "apple-po"},
      {"cpcsys", 0, "a.img", "", "cpcsys"},  // the data format's empty directory lies over the label
      {"cpcsys", 0, "a.dsk", "dsktrans -itype raw -otype edsk -format cpcsys %i %o", "cpcsys"},
      {"cpcdata", 2, "a.dsk", "dsktrans -itype raw -otype dsk -format cpcdata -last 30 %i %o", "cpcdata"},
      {"kpii", 3, "a.img", "cat %i; head -c 128 /dev/zero", "kpii"},
      {"kpii", 3, "a.img", "cat %i; head -c 10240 /dev/zero", "kpii"},
      {"kpiv", 3, "a.img", "", "kpiv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.made) + " as " + c.as + (*c.make ? std::string(" by ") + c.make : ""));
    Tree t;
    std::string raw = cpm_image(t, c.made, "", "raw.img"), img = t / c.as;
    for (int k = 0; k < c.files; k++) {
      write_file(t / "f", std::string(size_t(k + 1) * 3000, char('a' + k)));
      cpm_put(raw, c.made, t / "f", "0:f" + std::to_string(k));
    }
    std::string make = *c.make ? c.make : "cat %i";
    make.replace(make.find("%i"), 2, q(raw));
    if (size_t o = make.find("%o"); o != std::string::npos) make.replace(o, 2, q(img)) += " >/dev/null 2>&1";
    else make = "{ " + make + "; } > " + q(img);
    run(make);
    auto v = dos::open_drive(img.c_str());
    ASSERT_TRUE(v);
    EXPECT_EQ(v->filesystem(), std::string("CP/M (") + c.found + ")");
    EXPECT_EQ(cpm_files(*v).size(), size_t(c.files));
  }
}

// A directory that does not hold up is no disk of that definition; chosen
// by name, the definition reads what holds up of it and passes over the
// rest: the entries, or the block numbers, that are wrong.
TEST(Cpm, DamagedDirectories) {
  Tree t;
  const std::string fmt = "kpii";
  std::string img = cpm_image(t, fmt);
  write_file(t / "a", std::string(3000, 'a'));
  write_file(t / "b", std::string(20000, 'b'));
  cpm_put(img, fmt, t / "a", "0:a.txt");
  cpm_put(img, fmt, t / "b", "0:b.txt");
  cpm_put(img, fmt, t / "a", "0:c.txt");
  const auto good = load(img);
  const size_t dir = 5120, a = slot_of(good, dir, "A       TXT"), b = slot_of(good, dir, "B       TXT");
  const size_t c = slot_of(good, dir, "C       TXT");
  struct Case {
    const char* name;
    void (*edit)(std::vector<uint8_t>& img, size_t a, size_t b, size_t c);
    std::vector<CpmFile> chosen;  // what kpii, chosen, lists
    long used_blocks;             // and counts as used
  };
  const std::vector<CpmFile> all = {{0, "A.TXT", 3000}, {0, "B.TXT", 20000}, {0, "C.TXT", 3000}};
  // A has 3 blocks, B 20 (16 in its first entry, 4 in its second), C 3.
  const Case cases[] = {
      {"a block past the disk", [](auto& i, size_t a, size_t, size_t) { i[a + 17] = 200; }, all, 25},
      {"a block of the directory", [](auto& i, size_t a, size_t, size_t) { i[a + 17] = 3; }, all, 25},
      {"a block two files share", [](auto& i, size_t a, size_t, size_t c) { i[c + 16] = i[a + 16]; }, all, 25},
      {"an extent twice", [](auto& i, size_t a, size_t, size_t c) { memcpy(&i[c], &i[a], 32); },
       {{0, "A.TXT", 3000}, {0, "B.TXT", 20000}}, 23},
      {"a user number of 0x44", [](auto& i, size_t a, size_t, size_t) { i[a] = 0x44; },
       {{0, "B.TXT", 20000}, {0, "C.TXT", 3000}}, 23},
      {"a control character in a name", [](auto& i, size_t a, size_t, size_t) { i[a + 2] = 0x01; },
       {{0, "B.TXT", 20000}, {0, "C.TXT", 3000}}, 23},
      {"a name beginning with a blank", [](auto& i, size_t a, size_t, size_t) { i[a + 1] = ' '; },
       {{0, "B.TXT", 20000}, {0, "C.TXT", 3000}}, 23},
      // B's size comes from its last extent, which holds up.
      {"129 records in B's first extent", [](auto& i, size_t, size_t b, size_t) { i[b + 15] = 129; }, all, 10},
      {"an extent number of 32", [](auto& i, size_t a, size_t, size_t) { i[a + 12] = 32; },
       {{0, "B.TXT", 20000}, {0, "C.TXT", 3000}}, 23},
      {"a password of no file", [](auto& i, size_t, size_t, size_t c) { i[c + 96] = 16 + 5; memcpy(&i[c + 97], "NONE       ", 11); },
       all, 26},
      {"two labels", [](auto& i, size_t, size_t, size_t c) {
         i[c + 96] = i[c + 128] = 0x20;
         memcpy(&i[c + 97], "ONE        ", 11);
         memcpy(&i[c + 129], "TWO        ", 11);
       },
       all, 26},
      {"stamps out of their place", [](auto& i, size_t, size_t, size_t c) { i[c + 96 + 32 * 2] = 0x21; }, all, 26},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto bytes = good;
    k.edit(bytes, a, b, c);
    save(img, bytes);
    auto v = dos::open_drive(img.c_str());
    EXPECT_TRUE(!v || v->filesystem() != "CP/M (kpii)") << v->filesystem();
    ChosenCpmFormat chosen(fmt.c_str());
    v = dos::open_drive(img.c_str());
    ASSERT_TRUE(v);
    EXPECT_EQ(cpm_files(*v), k.chosen);
    dos::dfree df;
    ASSERT_TRUE(v->free_space(df));
    EXPECT_EQ(long(df.df_total - df.df_avail), k.used_blocks);
  }

  // A password of a file, and one label, hold up.
  auto bytes = good;
  bytes[c + 96] = 16 + 0;
  memcpy(&bytes[c + 97], "C       TXT", 11);
  bytes[c + 128] = 0x20;
  memcpy(&bytes[c + 129], "LABEL      ", 11);
  save(img, bytes);
  auto v = dos::open_drive(img.c_str());
  ASSERT_TRUE(v);
  EXPECT_EQ(v->filesystem(), "CP/M (kpii)");
  EXPECT_EQ(cpm_files(*v), all);
  EXPECT_EQ(v->label(), "LABEL");
}

// Disks of the sizes CP/M disks have, but no CP/M disk: blank ones as a PC
// formats them, or sectors filled with their numbers, whose directory would
// be passwords, labels and stamps only. A disk blank as CP/M formats it
// (0xE5) is an empty CP/M disk; a blank directory over data no entry holds
// (another disk's files, its filler where a directory would be) is none.
TEST(Cpm, NoCpmDisk) {
  struct Case {
    const char* name;
    size_t size;
    uint8_t (*byte)(size_t at);
    bool cpm;
  };
  const Case cases[] = {
      {"zeros", 204800, [](size_t) { return uint8_t(0); }, false},
      {"0xF6, as a PC formats it", 368640, [](size_t) { return uint8_t(0xF6); }, false},
      {"each sector its number", 368640, [](size_t at) { return uint8_t(at / 512); }, false},
      {"each 128 bytes its number", 256256, [](size_t at) { return uint8_t(at / 128); }, false},
      {"blanks", 184320, [](size_t) { return uint8_t(0x20); }, false},
      {"0xE5", 204800, [](size_t) { return uint8_t(0xE5); }, true},
      {"0xE5 but for data in the last track", 204800, [](size_t at) { return uint8_t(at < 199680 ? 0xE5 : at); },
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Tree t;
    std::vector<uint8_t> b(k.size);
    for (size_t i = 0; i < b.size(); i++) b[i] = k.byte(i);
    save(t / "disk.img", b);
    auto v = dos::open_drive((t / "disk.img").c_str());
    EXPECT_EQ(bool(v), k.cpm);
    if (v) {
      EXPECT_TRUE(cpm_files(*v).empty());
    }
  }
}

// A directory sector that cannot be read: no disk found, and with the
// definition chosen, a root that cannot be listed and no free space.
TEST(Cpm, UnreadableDirectory) {
  Tree t;
  std::string raw = cpm_image(t, "cpcdata", "", "raw.img"), img = t / "bad.dsk";
  write_file(t / "a", "a");
  cpm_put(raw, "cpcdata", t / "a", "0:a.txt");
  run("dsktrans -itype raw -otype edsk -format cpcdata " + q(raw) + " " + q(img) + " >/dev/null 2>&1");
  auto b = load(img);
  ASSERT_EQ(b[0x100 + 0x18 + 2], 0xC1);  // the first sector of track 0
  b[0x100 + 0x18 + 4] = 0x20, b[0x100 + 0x18 + 5] = 0x20;
  save(img, b);
  EXPECT_FALSE(dos::open_drive(img.c_str()));
  ChosenCpmFormat chosen("cpcdata");
  auto v = dos::open_drive(img.c_str());
  ASSERT_TRUE(v);
  std::vector<dos::DirEntry> root;
  EXPECT_FALSE(v->list({}, root));
  dos::dfree df;
  EXPECT_FALSE(v->free_space(df));
  EXPECT_EQ(v->label(), "");
}

// Definitions by name: cpmtools' names, and nothing else; an image too
// small to hold the chosen definition's directory holds no disk.
TEST(Cpm, ChoosingADefinition) {
  EXPECT_FALSE(dos::choose_cpm_format("KPII"));
  EXPECT_FALSE(dos::choose_cpm_format(""));
  EXPECT_FALSE(dos::choose_cpm_format("kpii "));
  // Every name the shell's completion offers is one.
  std::string completion = read_file(FJ_SOURCE_DIR "/completion/floppyjacket");
  size_t from = completion.find("--cpm-format)");
  ASSERT_NE(from, std::string::npos);
  from = completion.find("-W '", from) + 4;
  std::istringstream names(completion.substr(from, completion.find('\'', from) - from));
  int n = 0;
  for (std::string name; names >> name; n++) EXPECT_TRUE(dos::choose_cpm_format(name.c_str())) << name;
  EXPECT_GT(n, 60);
  dos::choose_cpm_format(nullptr);

  Tree t;
  std::string img = t / "small.img";
  save(img, std::vector<uint8_t>(5120 + 1024, 0xE5));
  {
    ChosenCpmFormat chosen("kpii");
    EXPECT_FALSE(dos::open_drive(img.c_str()));
  }
  save(img, std::vector<uint8_t>(3 * 5120, 0xE5));
  ChosenCpmFormat chosen("kpii");
  auto v = dos::open_drive(img.c_str());
  ASSERT_TRUE(v);
  EXPECT_EQ(v->filesystem(), "CP/M (kpii)");
  EXPECT_TRUE(cpm_files(*v).empty());
}

}  // namespace
