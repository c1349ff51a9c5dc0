// MFS volumes, from disks written here by the published layout (no tool
// of Debian's writes MFS): the master directory block, the allocation
// block map and the flat directory. Names in Mac Roman, sizes of both
// forks, dates, attributes, the label and the free space; directories
// spread over blocks and damaged ones; a disk in a DiskCopy image through
// the real program.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "platform/drive/drive.h"
#include "platform/drive/fs/mfs.h"
#include "platform/drive/source.h"
#include "support/diskcopy.h"
#include "support/fat_images.h"
#include "support/run.h"

namespace {

using namespace fjtest;

// A Mac date: seconds since 1 January 1904, of a time taken as it is.
uint32_t mac_date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  struct tm tm {};
  tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d, tm.tm_hour = h, tm.tm_min = mi, tm.tm_sec = s;
  return uint32_t(int64_t(timegm(&tm)) + 2082844800);
}

struct MfsFile {
  std::string name;  // Mac Roman
  const char* type = "TEXT";
  uint32_t data = 0, resource = 0;
  uint32_t modified = mac_date(1986, 5, 4, 3, 2, 10);
  uint8_t flags = 0x80;     // in use; 0x01 locked
  uint16_t finder = 0;      // 0x4000 invisible
};

void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v >> 8), b[at + 1] = uint8_t(v);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { put16(b, at, v >> 16), put16(b, at + 2, v); }

// A 400K MFS disk: 391 allocation blocks of 1K from block 16, the
// directory in blocks 4 to 15, each inner list one directory block's
// entries. Each fork takes its blocks in turn, chained in the map.
std::vector<uint8_t> mfs_disk(const std::string& label, const std::vector<std::vector<MfsFile>>& dir) {
  constexpr uint32_t kBlocks = 391, kBlockBytes = 1024;
  std::vector<uint8_t> b(800 * 512);
  size_t mdb = 1024;
  put16(b, mdb, 0xD2D7);
  put32(b, mdb + 0x02, mac_date(1986, 1, 1));
  put32(b, mdb + 0x06, mac_date(1986, 1, 2));
  put16(b, mdb + 0x0E, 4);
  put16(b, mdb + 0x10, 12);
  put16(b, mdb + 0x12, kBlocks);
  put32(b, mdb + 0x14, kBlockBytes);
  put32(b, mdb + 0x18, 8192);
  put16(b, mdb + 0x1C, 16);
  b[mdb + 0x24] = uint8_t(label.size());
  std::copy(label.begin(), label.end(), b.begin() + long(mdb + 0x25));
  // The map: a 12-bit entry for each allocation block from 2, holding the
  // fork's next block or 1 for its last.
  auto map = [&](uint32_t block, uint32_t next) {
    size_t at = mdb + 64 + (block - 2) * 3 / 2;
    if (block % 2 == 0) b[at] = uint8_t(next >> 4), b[at + 1] = uint8_t((b[at + 1] & 0x0F) | (next & 0x0F) << 4);
    else b[at] = uint8_t((b[at] & 0xF0) | next >> 8), b[at + 1] = uint8_t(next);
  };
  uint32_t next = 2, files = 0, number = 16;
  auto allocate = [&](uint32_t bytes) {
    uint32_t n = (bytes + kBlockBytes - 1) / kBlockBytes, first = n ? next : 0;
    for (uint32_t k = 0; k < n; k++, next++) map(next, k + 1 < n ? next + 1 : 1);
    return first;
  };
  for (size_t k = 0; k < dir.size(); k++) {
    size_t at = (4 + k) * 512;
    for (const MfsFile& f : dir[k]) {
      b[at] = f.flags;
      std::copy(f.type, f.type + 4, b.begin() + long(at + 2));
      std::copy("MACS", "MACS" + 4, b.begin() + long(at + 6));
      put16(b, at + 10, f.finder);
      put32(b, at + 18, number++);
      put16(b, at + 22, allocate(f.data));
      put32(b, at + 24, f.data);
      put32(b, at + 28, (f.data + kBlockBytes - 1) / kBlockBytes * kBlockBytes);
      put16(b, at + 32, allocate(f.resource));
      put32(b, at + 34, f.resource);
      put32(b, at + 38, (f.resource + kBlockBytes - 1) / kBlockBytes * kBlockBytes);
      put32(b, at + 42, f.modified);
      put32(b, at + 46, f.modified);
      b[at + 50] = uint8_t(f.name.size());
      std::copy(f.name.begin(), f.name.end(), b.begin() + long(at + 51));
      at += (51 + f.name.size() + 1) & ~size_t(1);
      files += (f.flags & 0x80) != 0;
    }
  }
  put16(b, mdb + 0x0C, files);
  put32(b, mdb + 0x1E, number);
  put16(b, mdb + 0x22, kBlocks - (next - 2));
  return b;
}

std::unique_ptr<dos::Volume> open(const std::vector<uint8_t>& disk) {
  dos::Medium m;
  m.bytes = std::make_unique<dos::MemorySource>(disk.data(), disk.size());
  return dos::probe_mfs(m);
}

std::string dos_date(const dos::DirEntry& e) {
  if (!e.dated) return "-";
  char s[32];
  snprintf(s, sizeof s, "%04d-%02d-%02d %02d:%02d:%02d", 1980 + (e.fdate >> 9), e.fdate >> 5 & 15, e.fdate & 31,
           e.ftime >> 11, e.ftime >> 5 & 63, (e.ftime & 31) * 2);
  return s;
}

// Every entry as the volume lists it: the 8.3 name from the Mac's name and
// type, the name itself in UTF-8, both forks' bytes, the modification date
// (none before 1980), locked and invisible as read-only and hidden.
TEST(Mfs, EntriesNamesSizesDates) {
  struct Case {
    MfsFile file;
    const char* short_name;
    const char* long_name;
    uint32_t size;
    std::string date;
    uint8_t attrib;
  } cases[] = {
      {{"ReadMe", "TEXT", 100, 0, mac_date(2001, 2, 3, 4, 5, 6)}, "README.TXT", "ReadMe", 100,
       "2001-02-03 04:05:06", 0},
      {{"Read Me", "TEXT", 7}, "README~1.TXT", "Read Me", 7, "1986-05-04 03:02:10", 0},
      {{"notes.doc", "TEXT", 1}, "NOTES.DOC", "notes.doc", 1, "1986-05-04 03:02:10", 0},
      {{"Caf\x8e", "APPL", 0, 2345}, "CAF\x90", "Caf\u00e9", 2345, "1986-05-04 03:02:10", 0},
      {{"MacPaint pic", "PNTG", 1500, 600}, "MACPAI~1.MAC", "MacPaint pic", 2100, "1986-05-04 03:02:10", 0},
      {{"a/b \xa5\xf0\xdb", "ZZZZ", 3}, "A_B___~1", "a/b \u2022\uf8ff\u20ac", 3, "1986-05-04 03:02:10", 0},
      {{"Locked", "APPL", 9, 0, mac_date(1990, 1, 1), 0x81}, "LOCKED", "Locked", 9, "1990-01-01 00:00:00",
       dos::FA_RDONLY},
      {{"Desktop", "FNDR", 0, 700, mac_date(1987, 6, 5, 4, 3, 2), 0x80, 0x4000}, "DESKTOP", "Desktop", 700,
       "1987-06-05 04:03:02", dos::FA_HIDDEN},
      {{"Never stamped", "TEXT", 1, 0, 0}, "NEVERS~1.TXT", "Never stamped", 1, "-", 0},
      {{"Before 1980", "TEXT", 1, 0, mac_date(1979, 12, 31, 23, 59, 59)}, "BEFORE~1.TXT", "Before 1980", 1, "-", 0},
      {{"First day", "TEXT", 1, 0, mac_date(1980, 1, 1)}, "FIRSTD~1.TXT", "First day", 1, "1980-01-01 00:00:00", 0},
      {{"Last second", "TEXT", 1, 0, 0xFFFFFFFF}, "LASTSE~1.TXT", "Last second", 1, "2040-02-06 06:28:14", 0},
      {{std::string(255, 'L'), "TEXT", 1}, "LLLLLL~1.TXT", nullptr, 1, "1986-05-04 03:02:10", 0},
  };
  std::vector<std::vector<MfsFile>> dir(3);
  for (size_t i = 0; i < std::size(cases); i++) dir[i / 6].push_back(cases[i].file);
  auto disk = mfs_disk("Cases", dir);
  auto v = open(disk);
  ASSERT_TRUE(v);
  std::vector<dos::DirEntry> es;
  ASSERT_TRUE(v->list({}, es));
  ASSERT_EQ(es.size(), std::size(cases));
  for (size_t i = 0; i < es.size(); i++) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.file.name);
    EXPECT_STREQ(es[i].name, c.short_name);
    EXPECT_EQ(es[i].long_name, c.long_name ? c.long_name : c.file.name);
    EXPECT_EQ(es[i].fsize, c.size);
    EXPECT_EQ(dos_date(es[i]), c.date);
    EXPECT_EQ(es[i].attrib, c.attrib);
  }
}

// The label, in code page 437 without its trailing blanks; the free space
// as the master directory block counts it; a flat directory with no
// subdirectory to enter; an entry not in use, and the rest of a block past
// a zero byte, left out.
TEST(Mfs, VolumeLabelFreeSpaceAndDirectoryBlocks) {
  std::vector<std::vector<MfsFile>> dir = {
      {{"One", "TEXT", 3000}, {"Gone", "TEXT", 1, 0, 0, 0x01}, {"Two", "APPL", 0, 1}},
      {},
      {{"Three", "TEXT", 1}},
  };
  auto disk = mfs_disk("Disk \x8e\xa5  ", dir);
  auto v = open(disk);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->filesystem(), "MFS");
  EXPECT_EQ(v->label(), "Disk \x82_");
  EXPECT_EQ(v->serial(), "");
  std::vector<dos::DirEntry> es;
  ASSERT_TRUE(v->list({}, es));
  std::vector<std::string> names;
  for (const auto& e : es) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"ONE.TXT", "TWO", "THREE.TXT"}));
  dos::dfree df;
  ASSERT_TRUE(v->free_space(df));
  // One's three blocks, Gone's one, Two's one, Three's one.
  EXPECT_EQ(df.df_avail, 391 - 6);
  EXPECT_EQ(df.df_total, 391);
  EXPECT_EQ(df.df_bsec * df.df_sclus, 1024);
  EXPECT_FALSE(v->list({"ONE.TXT"}, es));
}

// Damage: what is not an MFS volume is refused, and a directory that runs
// wrong is listed as far as it goes.
TEST(Mfs, DamagedDisks) {
  // Four entries fill the first block to 420 bytes; the fourth begins at 316.
  const std::vector<std::string> names = {"First file in the first block, its name made long enough",
                                          "Second file in the first block, its name long enough",
                                          "Third file in the first block, its name long enough.",
                                          "Fourth file in the first block, its name long enough", "Last"};
  std::vector<std::vector<MfsFile>> dir(2);
  for (const std::string& n : names) dir[n == "Last"].push_back({n, "TEXT", 1});
  const auto good = mfs_disk("Damaged", dir);
  using Disk = std::vector<uint8_t>;
  struct Case {
    const char* what;
    void (*change)(Disk&);
    std::vector<std::string> names;  // empty: no volume
  } cases[] = {
      {"as made", [](Disk&) {}, names},
      {"wrong signature", [](Disk& b) { b[1024] = 0x42; }, {}},
      {"directory past the disk", [](Disk& b) { put16(b, 1024 + 0x10, 0xFFFF); }, {}},
      {"allocation blocks of no size", [](Disk& b) { put32(b, 1024 + 0x14, 0); }, {}},
      {"more free blocks than blocks", [](Disk& b) { put16(b, 1024 + 0x22, 392); }, {}},
      {"volume name past 27", [](Disk& b) { b[1024 + 0x24] = 28; }, {}},
      {"cut before the directory's end", [](Disk& b) { b.resize(15 * 512); }, {}},
      {"a name running past its block", [](Disk& b) { b[4 * 512 + 316 + 50] = 255; },
       {names[0], names[1], names[2], names[4]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Disk disk = good;
    c.change(disk);
    auto v = open(disk);
    if (c.names.empty()) {
      EXPECT_FALSE(v);
      continue;
    }
    ASSERT_TRUE(v);
    std::vector<dos::DirEntry> es;
    ASSERT_TRUE(v->list({}, es));
    std::vector<std::string> got;
    for (const auto& e : es) got.push_back(e.long_name);
    EXPECT_EQ(got, c.names);
  }

  // A directory block the image lacks ends the directory there.
  dos::image::Raw raw;
  raw.bytes = good;
  raw.holes = {{5 * 512, 6 * 512}};
  dos::Medium m;
  m.bytes = std::make_unique<dos::DecodedSource>(std::move(raw));
  auto v = dos::probe_mfs(m);
  ASSERT_TRUE(v);
  std::vector<dos::DirEntry> es;
  ASSERT_TRUE(v->list({}, es));
  EXPECT_EQ(es.size(), 4u);
}

// The real program on a 400K disk in a DiskCopy image: the list holds every
// file but the invisible Desktop file in the root, as DOS leaves hidden
// files out there, and the sleeve their rows.
TEST(Mfs, ThroughTheProgram) {
  Tree t;
  std::vector<std::vector<MfsFile>> dir = {{
      {"Desktop", "FNDR", 0, 700, mac_date(1987, 6, 5), 0x80, 0x4000},
      {"MacWrite", "APPL", 0, 40000, mac_date(1984, 1, 24, 9, 30)},
      {"Letter", "TEXT", 1234, 0, mac_date(1985, 12, 31, 23, 59, 58)},
      {"Blank", "TEXT", 0, 0, 0},
  }};
  std::string img = t / "system.image";
  save(img, diskcopy(mfs_disk("System Disk", dir), 0));
  Command c;
  c.argv = {FJ_BINARY, "--list=csv", img};
  c.unset_prefixes = {"FLOPPYJACKET_"};
  Result r = fjtest::run(c);
  ASSERT_EQ(r.status, 0) << r.err;
  // The list holds the invisible Desktop file too, which the sleeve leaves out.
  EXPECT_EQ(r.out, "disk,title,path,type,size,date,time,long_name,attributes\r\n" + img +
                       ",SYSTEM DISK,\\,dir,,,,,D\r\n" + img + ",SYSTEM DISK,\\System Disk,label,,,,,V\r\n" + img +
                       ",SYSTEM DISK,\\DESKTOP,file,700,1987-06-05,00:00:00,Desktop,H\r\n" + img +
                       ",SYSTEM DISK,\\MACWRITE,file,40000,1984-01-24,09:30:00,MacWrite,\r\n" + img +
                       ",SYSTEM DISK,\\LETTER.TXT,file,1234,1985-12-31,23:59:58,Letter,\r\n" + img +
                       ",SYSTEM DISK,\\BLANK.TXT,file,0,,,Blank,\r\n");
  c.argv = {FJ_BINARY, "-o", "-", "-t", "Mac Sleeve", img};
  r = fjtest::run(c);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("MAC SLEEVE"), std::string::npos);
  EXPECT_NE(r.out.find("    MACWRITE 01-24-84   40000"), std::string::npos);
  EXPECT_NE(r.out.find("  LETTER.TXT 12-31-85    1234"), std::string::npos);
  EXPECT_NE(r.out.find("   BLANK.TXT                0"), std::string::npos);
  EXPECT_EQ(r.out.find("DESKTOP"), std::string::npos);
}

}  // namespace
