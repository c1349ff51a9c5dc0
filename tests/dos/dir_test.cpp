// The DOS disk calls over real host directories.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "dos/dir.h"
#include "dos/drives.h"
#include "platform/drive/drive.h"
#include "support/fat_images.h"
#include "support/tree.h"

namespace {

using fjtest::packed;

struct Found {
  std::string name;
  int attrib;
  uint16_t fdate;
  uint32_t fsize;          // the record's 32 bits, as the disk stores them
  std::string long_name;
};

std::vector<Found> search(const char* pattern, int attrib) {
  std::vector<Found> out;
  dos::ffblk ff;
  for (int done = dos::findfirst(pattern, &ff, attrib); !done; done = dos::findnext(&ff))
    out.push_back({ff.ff_name, ff.ff_attrib, ff.ff_fdate, static_cast<uint32_t>(ff.ff_fsize),
                   dos::found_long_name()});
  return out;
}

std::vector<std::string> names(const std::vector<Found>& f) {
  std::vector<std::string> n;
  for (const Found& x : f) n.push_back(x.name);
  return n;
}

std::string curdir(int drive) {
  char buf[80];
  std::memset(buf, 'x', sizeof buf);
  dos::getcurdir(drive, buf);
  return buf;
}

class DiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fjtest::set_test_zone();
    a.file("readme.txt", 452);
    a.file("Long File Name.txt", 10);
    a.file(".hidden", 1);
    a.file("ZZ.DAT", 7);
    a.dir("games/save");
    a.file("games/tetris.exe", 1000);
    a.dir(".git");
    ASSERT_EQ(::symlink("readme.txt", a.path("LINK.TXT").c_str()), 0);
    ASSERT_EQ(::symlink(outside.root().c_str(), a.path("OUTDIR").c_str()), 0);
    ASSERT_EQ(::mkfifo(a.path("PIPE").c_str(), 0644), 0);
    dos::unmount_all();
    dos::mount(0, dos::open_host_directory(a.root().c_str()));
    dos::mount(1, nullptr);
    dos::mount(2, dos::open_host_directory(c.root().c_str()));
  }
  fjtest::Tree a, c, outside;
};

TEST_F(DiskTest, RootListsOrdinaryFilesSortedByShortName) {
  dos::setdisk(0);
  EXPECT_EQ(names(search("A:\\*.*", 0)), (std::vector<std::string>{"LONGFI~1.TXT", "README.TXT", "ZZ.DAT"}));
  // With 0x16 the directory comes too; links, fifos and dot names never do.
  EXPECT_EQ(names(search("*.*", 0x16)),
            (std::vector<std::string>{"GAMES", "LONGFI~1.TXT", "README.TXT", "ZZ.DAT"}));
}

// A directory larger than one read of the host's entries, its names
// clashing: long names that all need tails, upper-case names that keep
// theirs (one of them a tail the long names would otherwise get), and
// lower-case twins of them. Every entry comes once, in byte order of the
// short names, each short name its own, each with the host name it stands
// for.
TEST_F(DiskTest, LargeDirectoryOfClashingNamesListsEachOnceInOrder) {
  fjtest::Tree big;
  std::set<std::string> made;
  auto make = [&](const std::string& name) {
    big.file(name, 1);
    made.insert(name);
  };
  for (int i = 0; i < 2000; ++i) make("Quarterly Report " + std::to_string(i) + ".text");
  for (int i = 0; i < 500; ++i) make("F" + std::to_string(i) + ".DAT");
  for (int i = 0; i < 500; i += 7) make("f" + std::to_string(i) + ".dat");
  make("QUARTE~5.TEX");
  dos::mount(0, dos::open_host_directory(big.root().c_str()));
  dos::setdisk(0);
  std::vector<Found> f = search("*.*", 0x16);
  ASSERT_EQ(f.size(), made.size());
  std::set<std::string> hosts;
  for (size_t i = 0; i < f.size(); ++i) {
    if (i > 0) {
      EXPECT_LT(f[i - 1].name, f[i].name) << i;  // strictly: no name twice
    }
    hosts.insert(f[i].long_name);
    if (f[i].long_name == "QUARTE~5.TEX" || f[i].long_name == "F7.DAT") {
      EXPECT_EQ(f[i].name, f[i].long_name);
    }
    if (f[i].long_name == "f7.dat") {
      EXPECT_EQ(f[i].name, "F7~1.DAT");
    }
  }
  EXPECT_EQ(hosts, made);
}

// Large directories whose short names differ in a few bytes only: 8.3
// names with a number, and long names that all need tails (QUARTE~1.TEX
// to QUA~1500.TEX). Each entry comes once, in byte order of the short
// names, whatever order the host lists them in.
TEST_F(DiskTest, LargeDirectoriesOfNamesAlikeListInOrder) {
  for (const char* pattern : {"F%05d.DAT", "Quarterly Report Number %05d, Kept for Review.Text"}) {
    fjtest::Tree big;
    for (int i = 0; i < 1500; ++i) {
      char name[96];
      std::snprintf(name, sizeof name, pattern, (i * 7919) % 1500);  // made out of order
      big.file(name, 1);
    }
    dos::mount(0, dos::open_host_directory(big.root().c_str()));
    dos::setdisk(0);
    std::vector<Found> f = search("*.*", 0x16);
    ASSERT_EQ(f.size(), 1500u) << pattern;
    for (size_t i = 1; i < f.size(); ++i) ASSERT_LT(f[i - 1].name, f[i].name) << pattern << " " << i;
    EXPECT_EQ(f.front().name, pattern[0] == 'F' ? "F00000.DAT" : "QUARTE~1.TEX");
    EXPECT_EQ(f.back().name, pattern[0] == 'F' ? "F01499.DAT" : "QUA~1500.TEX");
  }
}

TEST_F(DiskTest, SubdirectoryGivesDotEntriesFirst) {
  dos::setdisk(0);
  ASSERT_EQ(dos::chdir("games"), 0);
  std::vector<Found> f = search("*.*", 0x16);
  EXPECT_EQ(names(f), (std::vector<std::string>{".", "..", "SAVE", "TETRIS.EXE"}));
  EXPECT_EQ(f[0].attrib, dos::FA_DIREC);
  EXPECT_EQ(f[2].attrib, dos::FA_DIREC);
  EXPECT_EQ(names(search("*.*", 0)), (std::vector<std::string>{"TETRIS.EXE"}));
  EXPECT_EQ(names(search("*.EXE", 0x16)), (std::vector<std::string>{"TETRIS.EXE"}));
}

TEST_F(DiskTest, RecordFieldsDatesAndSizes) {
  a.file("old.txt", 3, "1975-06-01 10:00:00");
  a.file("new.txt", 5, "2001-06-14 21:30:10");
  a.file("future.txt", 0, "2200-01-01 00:00:00");
  a.file("ro.txt", 1);
  ::chmod(a.path("ro.txt").c_str(), 0444);
  a.file("big.bin", off_t{3} << 30);
  a.file("Huge File.bin", off_t{5} << 30);
  // 02:00 UTC on 15 June 2001 is the evening before in the test's zone.
  a.file("utc.txt", 0);
  a.touch("utc.txt", 992570400);
  dos::setdisk(0);
  struct Case {
    const char* name;
    int attrib;
    uint16_t fdate;
    uint32_t fsize;
    const char* long_name;
  } cases[] = {
      {"OLD.TXT", 0x20, packed(1980, 1, 1), 3, "old.txt"},
      {"NEW.TXT", 0x20, packed(2001, 6, 14), 5, "new.txt"},
      {"FUTURE.TXT", 0x20, packed(2107, 12, 31), 0, "future.txt"},
      {"RO.TXT", 0x21, packed(1991, 4, 9), 1, "ro.txt"},
      {"BIG.BIN", 0x20, packed(1991, 4, 9), 3221225472u, "big.bin"},
      {"HUGEFI~1.BIN", 0x20, packed(1991, 4, 9), 4294967295u, "Huge File.bin"},
      {"UTC.TXT", 0x20, packed(2001, 6, 14), 0, "utc.txt"},
  };
  std::vector<Found> all = search("*.*", 0);
  for (const Case& c : cases) {
    auto it = std::find_if(all.begin(), all.end(), [&](const Found& f) { return f.name == c.name; });
    ASSERT_NE(it, all.end()) << c.name;
    EXPECT_EQ(it->attrib, c.attrib) << c.name;
    EXPECT_EQ(it->fdate, c.fdate) << c.name;
    EXPECT_EQ(it->fsize, c.fsize) << c.name;
    EXPECT_EQ(it->long_name, c.long_name) << c.name;
  }
  dos::ffblk ff;
  ASSERT_EQ(dos::findfirst("OLD.TXT", &ff, 0), 0);
  EXPECT_EQ(ff.ff_ftime, 0);
  ASSERT_EQ(dos::findfirst("NEW.TXT", &ff, 0), 0);
  EXPECT_EQ(ff.ff_ftime, 21 << 11 | 30 << 5 | 5);
}

TEST_F(DiskTest, SearchesInterleave) {
  dos::setdisk(0);
  dos::ffblk outer, inner;
  ASSERT_EQ(dos::findfirst("*.*", &outer, 0x16), 0);
  EXPECT_STREQ(outer.ff_name, "GAMES");
  ASSERT_EQ(dos::findfirst("A:\\GAMES\\*.*", &inner, 0), 0);
  EXPECT_STREQ(inner.ff_name, "TETRIS.EXE");
  EXPECT_NE(dos::findnext(&inner), 0);
  ASSERT_EQ(dos::findnext(&outer), 0);
  EXPECT_STREQ(outer.ff_name, "LONGFI~1.TXT");
  EXPECT_NE(dos::findfirst("*.XYZ", &inner, 0x16), 0);
  dos::ffblk garbage;
  std::memset(&garbage, 0x5a, sizeof garbage);
  EXPECT_NE(dos::findnext(&garbage), 0);
}

// A search left midway goes on with the entries its directory had when it
// began, long names and all, though the drive has since read a sibling of
// that directory at the same depth, been refreshed and seen the directory
// change.
TEST_F(DiskTest, SearchKeepsItsEntriesWhileTheDriveReadsOthers) {
  fjtest::Tree t;
  t.dir("one");
  for (const char* name : {"Alpha file.txt", "Beta file.txt", "Gamma file.txt"}) t.file(std::string("one/") + name, 3);
  t.dir("two");
  t.file("two/Delta file.txt", 4);
  dos::mount(0, dos::open_host_directory(t.root().c_str()));
  dos::setdisk(0);
  ASSERT_EQ(dos::chdir("ONE"), 0);
  dos::ffblk kept;
  ASSERT_EQ(dos::findfirst("*.*", &kept, 0), 0);
  EXPECT_STREQ(kept.ff_name, "ALPHAF~1.TXT");
  ASSERT_EQ(dos::chdir(".."), 0);
  ASSERT_EQ(dos::chdir("TWO"), 0);
  std::vector<Found> two = search("*.*", 0);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(two[0].long_name, "Delta file.txt");
  dos::setdisk(0);  // the drive forgets what it read
  ASSERT_EQ(::unlink(t.path("one/Gamma file.txt").c_str()), 0);
  t.file("one/Epsilon file.txt", 5);
  EXPECT_EQ(names(search("A:\\ONE\\*.*", 0)), (std::vector<std::string>{"ALPHAF~1.TXT", "BETAFI~1.TXT", "EPSILO~1.TXT"}));
  std::vector<std::string> rest;
  while (dos::findnext(&kept) == 0) rest.push_back(std::string(kept.ff_name) + " " + dos::found_long_name());
  EXPECT_EQ(rest, (std::vector<std::string>{"BETAFI~1.TXT Beta file.txt", "GAMMAF~1.TXT Gamma file.txt"}));
}

TEST_F(DiskTest, EachDriveKeepsItsCurrentDirectory) {
  EXPECT_EQ(dos::getdisk(), 2);
  dos::setdisk(0);
  ASSERT_EQ(dos::chdir("GAMES\\save"), 0);
  EXPECT_EQ(curdir(0), "GAMES\\SAVE");
  EXPECT_EQ(curdir(1), "GAMES\\SAVE");
  dos::setdisk(2);
  EXPECT_EQ(curdir(0), "");
  EXPECT_EQ(curdir(3), "");  // C: still at its root
  EXPECT_EQ(curdir(1), "GAMES\\SAVE");
  // A path with a drive letter changes that drive's directory, not the
  // current drive.
  ASSERT_EQ(dos::chdir("A:\\"), 0);
  EXPECT_EQ(dos::getdisk(), 2);
  EXPECT_EQ(curdir(1), "");
  dos::setdisk(0);
  ASSERT_EQ(dos::chdir("games"), 0);
  ASSERT_EQ(dos::chdir(".."), 0);
  EXPECT_EQ(curdir(0), "");
  EXPECT_NE(dos::chdir(".."), 0);  // the root has no parent
  ASSERT_EQ(dos::chdir("\\GAMES\\SAVE"), 0);
  ASSERT_EQ(dos::chdir("\\GAMES"), 0);
  EXPECT_EQ(curdir(0), "GAMES");
}

TEST_F(DiskTest, ChdirRefusesWhatIsNotADirectoryOnTheDisk) {
  dos::setdisk(0);
  for (const char* bad : {"OUTDIR", "README.TXT", "NOSUCH", "PIPE", ".git", "..", "\\..", "Z:\\", ""}) {
    EXPECT_NE(dos::chdir(bad), 0) << bad;
    EXPECT_EQ(dos::chdir_failure().cause, "") << bad;  // nothing the host refused
  }
  // An empty B: that no variable maps says how to give it a disk.
  EXPECT_NE(dos::chdir("B:\\"), 0);
  EXPECT_EQ(dos::chdir_failure().where, "drive B");
  EXPECT_EQ(dos::chdir_failure().cause, "has no disk; name one with FLOPPYJACKET_B=DIR|IMAGE|DEVICE");
  EXPECT_EQ(curdir(0), "");
  // Setting a drive that does not exist leaves the current one.
  dos::setdisk(25);
  EXPECT_EQ(dos::getdisk(), 0);
  dos::setdisk(1);
  EXPECT_EQ(dos::getdisk(), 1);  // B: exists, with no disk in it
  dos::ffblk ff;
  EXPECT_NE(dos::findfirst("*.*", &ff, 0x16), 0);
}

TEST_F(DiskTest, DirectoryRemovedSinceItWasListedCannotBeEntered) {
  a.dir("games/gone");
  dos::setdisk(0);
  ASSERT_EQ(dos::chdir("GAMES"), 0);
  ASSERT_EQ(names(search("*.*", 0x16)), (std::vector<std::string>{".", "..", "GONE", "SAVE", "TETRIS.EXE"}));
  ASSERT_EQ(::rmdir(a.path("games/gone").c_str()), 0);
  EXPECT_NE(dos::chdir("GONE"), 0);
  EXPECT_EQ(dos::chdir_failure().where, "A:\\GAMES\\GONE");
  EXPECT_EQ(dos::chdir_failure().cause, "No such file or directory");
  EXPECT_EQ(curdir(0), "GAMES");
  ASSERT_EQ(dos::chdir("SAVE"), 0);  // the rest of the listing still holds
}

TEST_F(DiskTest, CurdirKeepsToSixtyFourCharacters) {
  std::string deep = "DIRNAME1/DIRNAME2/DIRNAME3/DIRNAME4/DIRNAME5/DIRNAME6/DIRNAME7/DIRNAME8";
  a.dir(deep);
  a.file(deep + "/LEAF.TXT");
  dos::setdisk(0);
  for (int i = 1; i <= 7; ++i) ASSERT_EQ(dos::chdir(("DIRNAME" + std::to_string(i)).c_str()), 0);
  EXPECT_EQ(curdir(0).size(), 62u);  // seven names and six backslashes
  ASSERT_EQ(dos::chdir("DIRNAME8"), 0);  // 71 characters: DOS has no name for it
  char buf[80];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_NE(dos::getcurdir(0, buf), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(names(search("*.*", 0)), (std::vector<std::string>{"LEAF.TXT"}));
}

TEST_F(DiskTest, FreeSpaceInThirtyTwoKilobyteClusters) {
  struct statvfs vfs;
  ASSERT_EQ(::statvfs(a.root().c_str(), &vfs), 0);
  unsigned long long avail = static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize / 32768;
  dos::dfree df;
  dos::getdfree(1, &df);
  EXPECT_EQ(df.df_bsec, 512);
  EXPECT_EQ(df.df_sclus, 64);
  EXPECT_EQ(df.df_avail, avail > 65535 ? 65535 : avail);
  EXPECT_GE(df.df_total, df.df_avail);
  // No disk in B:, no drive Z: — no free space.
  for (unsigned char d : {2, 26}) {
    df = dos::dfree{1, 2, 3, 4};
    dos::getdfree(d, &df);
    EXPECT_EQ(df.df_avail, 0);
    EXPECT_EQ(df.df_bsec * df.df_sclus, 0);
  }
}

TEST_F(DiskTest, CreateDosFile) {
  a.dir("docs");
  a.file("out.pcl", 100);
  outside.file("victim.txt", 5);
  ASSERT_EQ(::symlink(outside.path("victim.txt").c_str(), a.path("LINKF.PCL").c_str()), 0);
  dos::setdisk(0);
  struct Case {
    const char* typed;
    const char* host;  // file expected under A:'s root; null: refused
  } cases[] = {
      {"NEW.PCL", "NEW.PCL"},
      {"OUT.PCL", "out.pcl"},  // the existing host file, replaced
      {"A:\\DOCS\\LETTER.PCL", "docs/LETTER.PCL"},
      {"a:/docs/memo.pcl", "docs/MEMO.PCL"},
      {"\\DOCS\\..\\UP.PCL", "UP.PCL"},
      {"VERYLONGNAME.PCL", "VERYLONG.PCL"},
      {"caf\x82.pcl", "CAF\xc3\x89.PCL"},  // e acute, upper-cased, named in UTF-8
      {"NODIR\\X.PCL", nullptr},
      {"..\\X.PCL", nullptr},
      {"..\\..\\X.PCL", nullptr},
      {"A:\\..\\..\\X.PCL", nullptr},
      {"\\..\\X.PCL", nullptr},
      {"OUTDIR\\X.PCL", nullptr},
      {"LINKF.PCL", nullptr},
      {"PIPE", nullptr},
      {"DOCS", nullptr},
      {"CON", nullptr},
      {"AUX.TXT", nullptr},
      {"COM1", nullptr},
      {"CLOCK$", nullptr},
      {"A*B.PCL", nullptr},
      {"A:\\", nullptr},
      {"B:X.PCL", nullptr},
      {"Z:\\X.PCL", nullptr},
  };
  for (const Case& c : cases) {
    std::unique_ptr<dos::NewFile> f = dos::create_dos_file(c.typed);
    if (!c.host) {
      EXPECT_EQ(f, nullptr) << c.typed;
      continue;
    }
    ASSERT_NE(f, nullptr) << c.typed;
    ASSERT_EQ(::write(f->fd(), "sleeve", 6), 6);
    ASSERT_TRUE(f->commit()) << c.typed;
    EXPECT_EQ(a.read(c.host), "sleeve") << c.typed;
  }
  EXPECT_EQ(outside.read("victim.txt").size(), 5u);
  EXPECT_FALSE(std::filesystem::exists(outside.path("X.PCL")));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(a.root()).parent_path() / "X.PCL"));
  // The new file is on the disk at once.
  EXPECT_EQ(names(search("NEW.PCL", 0)), (std::vector<std::string>{"NEW.PCL"}));
  // A bare name goes to the current directory of the current drive.
  ASSERT_EQ(dos::chdir("DOCS"), 0);
  std::unique_ptr<dos::NewFile> here = dos::create_dos_file("here.pcl");
  ASSERT_NE(here, nullptr);
  ASSERT_TRUE(here->commit());
  EXPECT_TRUE(std::filesystem::exists(a.path("docs/HERE.PCL")));
}

// Without their variables A: and B: are the host's floppy drives. A device
// is looked at when its drive is used, not when it is mapped; one missing or
// that may not be read is a drive with no disk, which is said nowhere.

TEST(DriveTable, FloppyDevicesByDefault) {
  fjtest::Tree dev;
  EXPECT_EQ(dos::default_floppy(0, dev.root()), dev.path("fd0"));
  EXPECT_EQ(dos::default_floppy(1, dev.root()), dev.path("fd1"));
  EXPECT_EQ(dos::default_floppy(2, dev.root()), "");  // only A: and B:
  dos::unmount_all();
  // Mapped as the drives without a variable are: no refusal is told.
  for (int d : {0, 1}) dos::mount_path(d, dos::default_floppy(d, dev.root()));
  // A floppy drive that appears after the mapping is found at the first use.
  fjtest::run("mformat -C -f 1440 -v FD0 -i " + fjtest::q(dev.path("fd0")) + " ::");
  ASSERT_NE(dos::drive_at(0), nullptr);
  EXPECT_EQ(dos::drive_at(0)->label(), "FD0");
  EXPECT_EQ(dos::drive_at(1), nullptr);  // no fd1
  if (::geteuid() != 0) {  // root reads everything
    ASSERT_EQ(::chmod(dev.path("fd0").c_str(), 0), 0);
    dos::mount_path(0, dos::default_floppy(0, dev.root()));
    EXPECT_EQ(dos::drive_at(0), nullptr);
  }
  dos::unmount_all();
}

TEST(DriveTable, MountsFromTheEnvironment) {
  fjtest::Tree a, c, image;
  image.file("floppy.img", 1474560);
  a.file("A.TXT");
  ::setenv("FLOPPYJACKET_A", a.root().c_str(), 1);
  ::unsetenv("FLOPPYJACKET_B");
  ::setenv("FLOPPYJACKET_C", c.root().c_str(), 1);
  ::setenv("FLOPPYJACKET_D", image.path("floppy.img").c_str(), 1);
  ::setenv("FLOPPYJACKET_E", "/nonexistent/fj", 1);
  dos::mount_from_environment();
  EXPECT_EQ(dos::getdisk(), 2);
  EXPECT_NE(dos::drive_at(0), nullptr);
  EXPECT_EQ(dos::drive_at(1), nullptr);
  EXPECT_NE(dos::drive_at(2), nullptr);
  EXPECT_EQ(dos::drive_at(4), nullptr);
  dos::setdisk(1);
  EXPECT_EQ(dos::getdisk(), 1);  // B: exists, empty
  EXPECT_NE(dos::chdir("B:\\"), 0);
  dos::setdisk(4);
  EXPECT_EQ(dos::getdisk(), 4);  // E: is mapped, though to nothing
  dos::setdisk(5);
  EXPECT_EQ(dos::getdisk(), 4);  // F: is not
  EXPECT_EQ(names(search("A:\\*.*", 0)), (std::vector<std::string>{"A.TXT"}));
  // Without FLOPPYJACKET_C, C: is the directory the program started in.
  ::unsetenv("FLOPPYJACKET_C");
  char* here = ::getcwd(nullptr, 0);
  ASSERT_EQ(::chdir(c.root().c_str()), 0);
  c.file("HERE.TXT");
  dos::mount_from_environment();
  EXPECT_EQ(names(search("*.*", 0)), (std::vector<std::string>{"HERE.TXT"}));
  ASSERT_EQ(::chdir(here), 0);
  std::free(here);
  for (const char* v : {"FLOPPYJACKET_A", "FLOPPYJACKET_D", "FLOPPYJACKET_E"}) ::unsetenv(v);
  dos::unmount_all();
}

}  // namespace
