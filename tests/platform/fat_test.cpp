// The FAT drive against what mtools reports for the same images.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fat_images.h"
#include "platform/fat.h"

namespace {

using namespace fjtest;

struct Format {
  const char* name;
  std::string make;  // shell command; %s is the image
};

class FatFormat : public ::testing::TestWithParam<Format> {};

// Every row of every directory, in disk order, as mdir -a lists it; the
// free space and cluster figures as mdir and minfo give them.
TEST_P(FatFormat, MatchesMtools) {
  Tree t;
  std::string img = sample_image(t, GetParam().make);
  auto drive = dos::open_fat_image(img.c_str());
  ASSERT_TRUE(drive);

  Listing ours;
  ASSERT_TRUE(walk(*drive, {}, ours));
  Listing theirs = mdir_tree(img);
  EXPECT_EQ(ours, theirs);
  ASSERT_EQ(ours.count("/SUB/DEEP"), 1u);

  dos::dfree df;
  ASSERT_TRUE(drive->free_space(df));
  EXPECT_EQ(df.df_bsec, minfo_field(img, "sector size"));
  EXPECT_EQ(df.df_sclus, minfo_field(img, "cluster size"));
  // FAT32 figures past 16 bits are clamped, as for host directories.
  long long cluster = df.df_bsec * df.df_sclus;
  EXPECT_EQ(df.df_avail, std::min(mdir_free(img) / cluster, 65535LL));
  long sectors = minfo_field(img, "small size");
  if (sectors == 0) sectors = minfo_field(img, "big size");
  long fat = minfo_field(img, "sectors per fat");
  if (fat == 0) fat = minfo_field(img, "Big fatlen");
  long roots = (minfo_field(img, "max available root directory slots") * 32 + df.df_bsec - 1) / df.df_bsec;
  long meta = minfo_field(img, "reserved (boot) sectors") + minfo_field(img, "fats") * fat + roots;
  EXPECT_EQ(df.df_total, std::min((sectors - meta) / df.df_sclus, 65535L));
}

// What mdir cannot show: attributes as stored, no volume label, short names.
TEST_P(FatFormat, AttributesLabelAndShortNames) {
  Tree t;
  std::string img = sample_image(t, GetParam().make);
  auto drive = dos::open_fat_image(img.c_str());
  ASSERT_TRUE(drive);
  std::vector<dos::DirEntry> root, sub;
  ASSERT_TRUE(drive->list({}, root));
  ASSERT_TRUE(drive->list({"SUB"}, sub));
  std::map<std::string, uint8_t> attr;
  for (auto& e : root) attr[e.name] = e.attrib;
  for (auto& e : sub) attr["SUB\\" + std::string(e.name)] = e.attrib;

  EXPECT_EQ(attr.count("SLEEVES"), 0u);
  for (auto& [name, a] : attr) EXPECT_FALSE(a & dos::FA_LABEL) << name;
  EXPECT_EQ(attr.count("LONGFI~1.TEX"), 1u);
  EXPECT_EQ(attr["HIDDEN.SYS"] & 0x16, dos::FA_HIDDEN | dos::FA_SYSTEM);
  EXPECT_EQ(attr["README.TXT"] & 0x16, 0);
  EXPECT_EQ(attr["SUB"] & 0x16, dos::FA_DIREC);
  EXPECT_EQ(attr["SUB\\HID.TXT"] & 0x16, dos::FA_HIDDEN);
  EXPECT_EQ(attr["SUB\\SYS.BIN"] & 0x16, dos::FA_SYSTEM);
  ASSERT_GE(sub.size(), 2u);
  EXPECT_STREQ(sub[0].name, ".");
  EXPECT_STREQ(sub[1].name, "..");
  EXPECT_EQ(root[0].fdate, (11 << 9) | (4 << 5) | 9);  // README.TXT, 9 April 1991
  EXPECT_EQ(root[0].fsize, 452);
}

INSTANTIATE_TEST_SUITE_P(
    Floppies, FatFormat,
    ::testing::Values(Format{"f360K", "mformat -C -f 360 -i %s ::"},
                      Format{"f720K", "mformat -C -f 720 -i %s ::"},
                      Format{"f1200K", "mformat -C -f 1200 -i %s ::"},
                      Format{"f1440K", "mformat -C -f 1440 -i %s ::"},
                      Format{"f2880K", "mformat -C -f 2880 -i %s ::"},
                      Format{"mkfs_fat12", "mkfs.fat -C -F 12 %s 1440 >/dev/null"},
                      Format{"mkfs_fat16", "mkfs.fat -C -F 16 %s 20000 >/dev/null"},
                      Format{"mkfs_fat32_4k", "mkfs.fat -C -F 32 -s 8 %s 300000 >/dev/null"},
                      Format{"mkfs_fat32_2k", "mkfs.fat -C -F 32 -s 4 %s 140000 >/dev/null"}),
    [](const auto& i) { return std::string(i.param.name); });

// DOS 1.x floppies have no BPB: their media byte and size tell the layout.
TEST(FatImage, DosOneDisksWithoutBpb) {
  for (int kb : {160, 180, 320, 360}) {
    SCOPED_TRACE(kb);
    Tree t;
    std::string img = sample_image(t, "mformat -C -f " + std::to_string(kb) + " -i %s ::");
    Listing theirs = mdir_tree(img);
    long long free = mdir_free(img);
    auto b = load(img);
    std::fill(b.begin() + 3, b.begin() + 512, 0);  // no BPB, no signature
    save(img, b);

    auto drive = dos::open_fat_image(img.c_str());
    ASSERT_TRUE(drive);
    Listing ours;
    ASSERT_TRUE(walk(*drive, {}, ours));
    EXPECT_EQ(ours, theirs);
    dos::dfree df;
    ASSERT_TRUE(drive->free_space(df));
    EXPECT_EQ((long long)df.df_avail * df.df_bsec * df.df_sclus, free);

    b.push_back(0);  // a size that no DOS 1.x floppy has
    save(img, b);
    EXPECT_FALSE(dos::open_fat_image(img.c_str()));
  }
}

// A disk with a partition table: its first FAT partition is the drive.
TEST(FatImage, FirstFatPartitionOfPartitionTable) {
  Tree t;
  std::string part = sample_image(t, "mkfs.fat -C -F 16 %s 20000 >/dev/null", "part.img");
  std::string disk = t / "disk.img";
  Listing theirs = mdir_tree(part);

  std::vector<uint8_t> b(2048 * 512, 0);
  auto entry = [&](int i, uint8_t type, uint32_t lba, uint32_t n) {
    uint8_t* p = b.data() + 446 + 16 * i;
    p[4] = type;
    for (int k = 0; k < 4; k++) p[8 + k] = uint8_t(lba >> 8 * k), p[12 + k] = uint8_t(n >> 8 * k);
  };
  entry(0, 0x83, 1, 100);    // a Linux partition comes first
  entry(1, 0x06, 2048, 40000);
  b[510] = 0x55, b[511] = 0xAA;
  auto p = load(part);
  b.insert(b.end(), p.begin(), p.end());
  save(disk, b);

  auto drive = dos::open_fat_image(disk.c_str());
  ASSERT_TRUE(drive);
  Listing ours;
  ASSERT_TRUE(walk(*drive, {}, ours));
  EXPECT_EQ(ours, theirs);
}

// FAT32 figures past 16 bits are clamped; the cluster size stays the disk's.
TEST(FatImage, LargeFat32FiguresClamped) {
  Tree t;
  std::string img = t / "big.img";
  run("mkfs.fat -C -F 32 -s 1 " + q(img) + " 140000 >/dev/null");
  auto drive = dos::open_fat_image(img.c_str());
  ASSERT_TRUE(drive);
  dos::dfree df;
  ASSERT_TRUE(drive->free_space(df));
  EXPECT_EQ(df.df_total, 65535);
  EXPECT_EQ(df.df_avail, 65535);
  EXPECT_EQ(df.df_bsec, 512);
  EXPECT_EQ(df.df_sclus, 1);
}

// The image is only ever read: a read-only file opens, creating fails, and
// a whole walk leaves its bytes as they were.
TEST(FatImage, ReadOnly) {
  Tree t;
  std::string img = sample_image(t);
  auto before = load(img);
  chmod(img.c_str(), 0444);
  auto drive = dos::open_fat_image(img.c_str());
  ASSERT_TRUE(drive);
  EXPECT_EQ(drive->create_file({}, "OUT.PRN"), -1);
  EXPECT_EQ(drive->create_file({"SUB"}, "OUT.PRN"), -1);
  Listing ours;
  ASSERT_TRUE(walk(*drive, {}, ours));
  EXPECT_EQ(load(img), before);
  EXPECT_EQ(run("mdir -b -i " + q(img) + " ::/").find("OUT"), std::string::npos);
}

// Paths: names match whatever their case, "." and ".." fold, and files,
// missing names and the parent of the root are not directories.
TEST(FatImage, Paths) {
  Tree t;
  std::string img = sample_image(t, "mformat -C -f 720 -i %s ::");
  auto drive = dos::open_fat_image(img.c_str());
  ASSERT_TRUE(drive);
  std::vector<dos::DirEntry> a, b;
  ASSERT_TRUE(drive->list({"SUB", "DEEP"}, a));
  ASSERT_TRUE(drive->list({"sub", ".", "DEEP", "..", "deep"}, b));
  ASSERT_EQ(a.size(), 3u);
  EXPECT_STREQ(a[2].name, "X.C");
  EXPECT_EQ(b.size(), a.size());
  EXPECT_TRUE(drive->list({"DATA.OLD"}, a));
  EXPECT_EQ(a.size(), 2u);  // "." and ".." alone
  for (dos::DirPath p : {dos::DirPath{"README.TXT"}, dos::DirPath{"NOSUCH"},
                         dos::DirPath{".."}, dos::DirPath{"SUB", "..", ".."}, dos::DirPath{"SLEEVES"}})
    EXPECT_FALSE(drive->list(p, a)) << p.back();
}

// A deep, branching tree is walked whole, and again, each directory by
// every way of naming it: only a second entry leading to a directory that
// another already leads to is refused.
TEST(FatImage, DeepTreeWalkedTwice) {
  Tree t;
  std::string img = t / "disk.img";
  run("mformat -C -f 1440 -i " + q(img) + " ::");
  std::string dirs;
  std::vector<std::string> parents{"::"};
  for (int depth = 0; depth < 7; depth++) {
    std::vector<std::string> next;
    for (const std::string& p : parents)
      for (const char* n : {"/A", "/B"}) next.push_back(p + n), dirs += " " + next.back();
    parents = next;
  }
  run("mmd -i " + q(img) + dirs);  // 254 directories, 7 deep
  run("mcopy -m -i " + q(img) + " " + q(host_file(t, "F.TXT", 9, "1990-01-02 00:00:00")) +
      " ::/B/A/B/A/B/A/B/");
  Listing want = mdir_tree(img);
  ASSERT_EQ(want.size(), 255u);
  auto drive = dos::open_fat_image(img.c_str());
  ASSERT_TRUE(drive);
  for (int pass = 0; pass < 2; pass++) {
    Listing ours;
    ASSERT_TRUE(walk(*drive, {}, ours)) << pass;
    EXPECT_EQ(ours, want);
  }
  std::vector<dos::DirEntry> es;
  ASSERT_TRUE(drive->list({"b", "A", "B", "a", "B", "A", "B", "..", "B"}, es));
  ASSERT_EQ(es.size(), 3u);  // ".", ".." and the file: the deepest level
  EXPECT_STREQ(es[2].name, "F.TXT");
  EXPECT_TRUE(drive->list({"A", "..", "B", ".", "A"}, es));
}

// Things that are no disk: no drive.
TEST(FatImage, NothingToRead) {
  Tree t;
  std::string empty = t / "empty", text = t / "text", fifo = t / "fifo";
  save(empty, {});
  save(text, std::vector<uint8_t>(4096, 'a'));
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (std::string p : {t / "missing", t.path(), empty, text, fifo, std::string("/dev/null")})
    EXPECT_FALSE(dos::open_fat_image(p.c_str())) << p;
  EXPECT_FALSE(dos::open_fat_memory(nullptr, 0));
}

// Stored dates and times are handed on as they are, invalid ones included.
TEST(FatImage, StoredDateAndTimeUnchecked) {
  Tree t;
  std::string img = t / "disk.img";
  run("mformat -C -f 1440 -i " + q(img) + " ::");
  run("mcopy -m -i " + q(img) + " " + q(host_file(t, "A.TXT", 1, "1991-04-09 12:00:00")) + " ::/");
  auto b = load(img);
  size_t slot = 19 * 512;  // the first root slot of a 1.44M floppy
  ASSERT_EQ(std::string(b.begin() + slot, b.begin() + slot + 11), "A       TXT");
  b[slot + 22] = 0xFF, b[slot + 23] = 0xFF;             // 31:63:62
  b[slot + 24] = (13 << 5) & 0xFF, b[slot + 25] = 13 >> 3;  // month 13, day 0, 1980
  save(img, b);
  std::vector<dos::DirEntry> es;
  auto drive = dos::open_fat_memory(b.data(), b.size());
  ASSERT_TRUE(drive && drive->list({}, es));
  ASSERT_EQ(es.size(), 1u);
  EXPECT_EQ(es[0].ftime, 0xFFFF);
  EXPECT_EQ(es[0].fdate, 13 << 5);
}

}  // namespace
