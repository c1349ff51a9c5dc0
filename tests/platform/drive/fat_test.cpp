// The FAT drive against what mtools reports for the same images.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/drive/fat.h"
#include "support/fat_images.h"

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
  auto drive = dos::open_drive(img.c_str());
  ASSERT_TRUE(drive);

  Listing ours;
  ASSERT_TRUE(walk(*drive, {}, ours));
  Listing theirs = mdir_tree(img);
  EXPECT_EQ(ours, theirs);
  ASSERT_EQ(ours.count("/SUB/DEEP"), 1u);

  dos::dfree df;
  ASSERT_TRUE(drive->free_space(df));
  EXPECT_EQ(df.df_bsec, minfo_field(img, "sector size"));
  // The disk's own cluster, unless its free count needs more than 16 bits.
  long spc = minfo_field(img, "cluster size");
  long long free = mdir_free(img), cluster = df.df_bsec * df.df_sclus;
  if (free / (df.df_bsec * spc) <= 65535) {
    EXPECT_EQ(df.df_sclus, spc);
  }
  EXPECT_LE(df.df_avail * cluster, free);
  EXPECT_GT(df.df_avail * cluster + cluster, free);
  long sectors = minfo_field(img, "small size");
  if (sectors == 0) sectors = minfo_field(img, "big size");
  long fat = minfo_field(img, "sectors per fat");
  if (fat == 0) fat = minfo_field(img, "Big fatlen");
  long roots = (minfo_field(img, "max available root directory slots") * 32 + df.df_bsec - 1) / df.df_bsec;
  long meta = minfo_field(img, "reserved (boot) sectors") + minfo_field(img, "fats") * fat + roots;
  EXPECT_EQ(df.df_total, std::min((sectors - meta) / spc / (df.df_sclus / spc), 65535L));
}

// What mdir cannot show: attributes as stored, no volume label, short names.
TEST_P(FatFormat, AttributesLabelAndShortNames) {
  Tree t;
  std::string img = sample_image(t, GetParam().make);
  auto drive = dos::open_drive(img.c_str());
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

// Long names as mtools writes them, each against mdir's own long-name
// column: none for a name DOS can hold, one part up to thirteen characters,
// several up to the longest, non-ASCII, commas, names differing from their
// short names only by case, in a subdirectory too.
TEST(FatLongNames, AsMtoolsListsThem) {
  Tree t;
  std::string img = t / "names.img";
  run("mformat -C -f 1440 -i " + q(img) + " ::");
  const std::string names[] = {
      "PLAIN.TXT",
      "readme.txt",
      "ReadMe2.Txt",
      "Thirteen.char",
      "café crème.txt",
      "Ünïcödé 日本語 ñame.doc",
      "a name, with commas; and more.txt",
      std::string(200, 'L') + ".longest",
  };
  t.dir("src/Sub Dir");
  std::string all;
  for (const std::string& n : names) {
    all += " " + q(host_file(t, "src/" + n, 5, "2001-02-03 04:05:06"));
    host_file(t, "src/Sub Dir/" + n, 7, "1999-12-31 23:59:58");
  }
  run("mcopy -m -i " + q(img) + all + " " + q(t / "src/Sub Dir") + " ::/");
  auto drive = dos::open_drive(img.c_str());
  ASSERT_TRUE(drive);
  Listing ours, theirs = mdir_tree(img);
  ASSERT_TRUE(walk(*drive, {}, ours));
  // mdir shows a short name in its own code page, and names a directory by
  // its long name: the non-ASCII short names are left to other tests.
  auto ascii = [](std::vector<Row> rows) {
    for (Row& r : rows)
      for (char c : r.name)
        if (static_cast<unsigned char>(c) >= 0x80) r.name = "?";
    return rows;
  };
  EXPECT_EQ(ascii(ours["/"]), ascii(theirs["/"]));
  EXPECT_EQ(ascii(ours["/SUBDIR~1"]), ascii(theirs["/Sub Dir"]));
  ASSERT_EQ(ours["/"].size(), std::size(names) + 1);
  EXPECT_EQ(ours["/"][0].long_name, "");  // an 8.3 name needs none
  EXPECT_EQ(ours["/"][7].long_name, names[7]);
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
// The boot sector may be blank, or keep its boot code and signature when
// only the BPB is gone; mformat's boot code then also holds what looks like
// a FAT partition over the disk itself.
TEST(FatImage, DosOneDisksWithoutBpb) {
  struct Strip {
    const char* name;
    size_t from, to;  // bytes of the boot sector cleared
  };
  const Strip strips[] = {{"blank boot sector", 3, 512}, {"BPB gone, boot code and 0x55AA kept", 11, 62}};
  for (int kb : {160, 180, 320, 360})
    for (const Strip& st : strips) {
      SCOPED_TRACE(std::to_string(kb) + "K, " + st.name);
      Tree t;
      std::string img = sample_image(t, "mformat -C -f " + std::to_string(kb) + " -i %s ::");
      Listing theirs = mdir_tree(img);
      long long free = mdir_free(img);
      auto b = load(img);
      std::fill(b.begin() + long(st.from), b.begin() + long(st.to), 0);
      save(img, b);

      auto drive = dos::open_drive(img.c_str());
      ASSERT_TRUE(drive);
      Listing ours;
      ASSERT_TRUE(walk(*drive, {}, ours));
      EXPECT_EQ(ours, theirs);
      dos::dfree df;
      ASSERT_TRUE(drive->free_space(df));
      EXPECT_EQ((long long)df.df_avail * df.df_bsec * df.df_sclus, free);

      b.push_back(0);  // a size that no DOS 1.x floppy has
      save(img, b);
      EXPECT_FALSE(dos::open_drive(img.c_str()));
    }
}

// A disk with a partition table: its first FAT partition that holds a
// volume is the drive, whatever entries come before it.
TEST(FatImage, FirstFatPartitionOfPartitionTable) {
  Tree t;
  std::string part = sample_image(t, "mkfs.fat -C -F 16 %s 20000 >/dev/null", "part.img");
  std::string disk = t / "disk.img";
  Listing theirs = mdir_tree(part);
  auto p = load(part);

  struct First {
    const char* name;
    uint8_t type;
    uint32_t lba, n;
  };
  const First firsts[] = {
      {"a Linux partition", 0x83, 1, 100},
      {"a stale FAT entry over blank sectors", 0x06, 1, 100},
      {"a stale FAT entry past the disk's end", 0x0C, 1 << 20, 2048},
      {"a stale FAT entry over the table itself", 0x01, 0, 2048},
  };
  for (const First& f : firsts) {
    SCOPED_TRACE(f.name);
    std::vector<uint8_t> b(2048 * 512, 0);
    auto entry = [&](int i, uint8_t type, uint32_t lba, uint32_t n) {
      uint8_t* e = b.data() + 446 + 16 * i;
      e[4] = type;
      for (int k = 0; k < 4; k++) e[8 + k] = uint8_t(lba >> 8 * k), e[12 + k] = uint8_t(n >> 8 * k);
    };
    entry(0, f.type, f.lba, f.n);
    entry(1, 0x06, 2048, 40000);
    b[510] = 0x55, b[511] = 0xAA;
    b.insert(b.end(), p.begin(), p.end());
    save(disk, b);

    auto drive = dos::open_drive(disk.c_str());
    ASSERT_TRUE(drive);
    Listing ours;
    ASSERT_TRUE(walk(*drive, {}, ours));
    EXPECT_EQ(ours, theirs);
  }
}

// The clusters fsck.fat finds in use and in all ("x.img: 3 files, 4/64272
// clusters").
void fsck_clusters(const std::string& img, long& used, long& total) {
  int status;
  std::string out = run("fsck.fat -n " + q(img), &status);
  size_t at = out.find(" files, ");
  ASSERT_NE(at, std::string::npos) << out;
  ASSERT_EQ(sscanf(out.c_str() + at + 8, "%ld/%ld", &used, &total), 2) << out;
}

// A BPB that sizes its FAT in the 32-bit field only is FAT32, however few
// its clusters. This mtools reads such a volume as FAT16, so the sample
// tree goes in while the volume has FAT32's count, and the volume is then
// cut down to fewer clusters than that; fsck.fat counts the free clusters.
TEST(FatImage, Fat32WithFewClusters) {
  struct Case {
    const char* mkfs;  // options
    long made, kept;   // KiB: as made and filled, then cut to
    bool fill;
  };
  const Case cases[] = {
      {"-F 32", 32768, 32768, false},     // as mkfs.fat makes it by default: 64,496 clusters
      {"-F 32 -s 1", 34000, 32768, true},  // 64,458
      {"-F 32 -s 8", 270000, 8192, true},  // 1,912: even fewer than FAT16 may have
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mkfs + std::string(" ") + std::to_string(c.kept));
    Tree t;
    std::string img = t / "f32.img";
    run("mkfs.fat -C " + std::string(c.mkfs) + " " + q(img) + " " + std::to_string(c.made) + " >/dev/null 2>&1");
    Listing theirs{{"/", {}}};
    if (c.fill) {
      fill_sample(t, img);
      theirs = mdir_tree(img);
      ASSERT_EQ(theirs.count("/SUB/DEEP"), 1u);
      // Fewer sectors, in the boot sector and its copy; the free count in
      // the information sector no longer holds.
      auto b = load(img);
      b.resize(size_t(c.kept) * 1024);
      for (size_t boot : {size_t(0), size_t(6 * 512)})
        for (int k = 0; k < 4; k++) b[boot + 32 + k] = uint8_t(uint32_t(c.kept * 2) >> 8 * k);
      size_t info = size_t(b[48] | b[49] << 8) * 512;
      std::fill(b.begin() + info + 488, b.begin() + info + 496, 0xFF);
      save(img, b);
    }
    long used, total;
    fsck_clusters(img, used, total);
    ASSERT_LT(total, 65525);

    auto drive = dos::open_drive(img.c_str());
    ASSERT_TRUE(drive);
    Listing ours;
    ASSERT_TRUE(walk(*drive, {}, ours));
    EXPECT_EQ(ours, theirs);
    dos::dfree df;
    ASSERT_TRUE(drive->free_space(df));
    EXPECT_EQ(df.df_total, total);
    EXPECT_EQ(df.df_avail, total - used);
    EXPECT_EQ(df.df_sclus * df.df_bsec, minfo_field(img, "cluster size") * 512);
  }
}

// Free counts past 16 bits are reported in clusters of twice the sectors
// until they fit, up to 32 KiB, and 64 KiB clusters as twice as many of
// 32 KiB: within one reported cluster of mdir's figure, at most 65,535
// clusters of 32 KiB. Sparse images, so that gigabytes cost nothing.
TEST(FatImage, FreeSpaceOfBigVolumes) {
  struct Case {
    const char* mkfs;  // options
    long kib;          // size
    int sclus;         // sectors per cluster reported
  };
  const Case cases[] = {
      {"-F 32 -s 1", 41000, 2},     // 80,689 free 512-byte clusters
      {"-F 32 -s 1", 140000, 8},    // 275,659
      {"-F 32 -s 8", 1048576, 32},  // 261,626 of 4 KiB
      {"-F 32 -s 64", 3000000, 64}, // 93,722 of 32 KiB: capped
      {"-F 16 -s 128", 1000000, 64},  // 64 KiB clusters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mkfs);
    Tree t;
    std::string img = t / "big.img";
    run("mkfs.fat -C " + std::string(c.mkfs) + " " + q(img) + " " + std::to_string(c.kib) + " >/dev/null 2>&1");
    auto drive = dos::open_drive(img.c_str());
    ASSERT_TRUE(drive);
    dos::dfree df;
    ASSERT_TRUE(drive->free_space(df));
    EXPECT_EQ(df.df_bsec, 512);
    EXPECT_EQ(df.df_sclus, c.sclus);
    long long cluster = df.df_bsec * df.df_sclus, got = df.df_avail * cluster;
    long long want = std::min(mdir_free(img), 2147450880LL);
    EXPECT_LE(got, want);
    EXPECT_GT(got + cluster, want);
  }
}

// The image is only ever read: a read-only file opens, creating fails, and
// a whole walk leaves its bytes as they were.
TEST(FatImage, ReadOnly) {
  Tree t;
  std::string img = sample_image(t);
  auto before = load(img);
  chmod(img.c_str(), 0444);
  auto drive = dos::open_drive(img.c_str());
  ASSERT_TRUE(drive);
  EXPECT_EQ(drive->create_file({}, "OUT.PRN"), nullptr);
  EXPECT_EQ(drive->create_file({"SUB"}, "OUT.PRN"), nullptr);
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
  auto drive = dos::open_drive(img.c_str());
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
  auto drive = dos::open_drive(img.c_str());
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

// Things that are no disk: no drive (a directory is one: the host's).
TEST(FatImage, NothingToRead) {
  Tree t;
  std::string empty = t / "empty", text = t / "text", fifo = t / "fifo";
  save(empty, {});
  save(text, std::vector<uint8_t>(4096, 'a'));
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (std::string p : {t / "missing", empty, text, fifo, std::string("/dev/null")})
    EXPECT_FALSE(dos::open_drive(p.c_str())) << p;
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
