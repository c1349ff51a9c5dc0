// The walk over real directory trees mounted as drive A:.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogue/rows.h"
#include "catalogue/walk.h"
#include "control/control.h"
#include "platform/console.h"
#include "platform/dir.h"
#include "platform/drive.h"
#include "support/exit.h"
#include "support/tree.h"

namespace {

std::string file_row(const char* name, const char* date = "04-09-91", int size = 0) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%12s %8s %7d", name, date, size);
  return buf;
}

class WalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fjtest::set_test_zone();
    dos::start_test_console(&keys);
    dos::set_exit_hook(fjtest::throw_exit);
    dos::unmount_all();
    dos::mount(1, nullptr);
    dos::mount(2, dos::open_host_directory(c.root().c_str()));
  }
  void TearDown() override {
    dos::set_exit_hook(nullptr);
    dos::unmount_all();
  }

  // As the main loop does it: remember C:, make the drive current, walk it.
  void walk(const char* letter) {
    for (auto& row : entries) std::memset(row, 0, sizeof row);
    counter = 0;
    std::snprintf(dpath, sizeof dpath, "%s:\\", letter);
    cdrive = dos::getdisk();
    std::strcpy(cpath, "\\");
    dos::getcurdir(0, cpath + 1);
    dos::setdisk(dpath[0] - 'A');
    scan_root(dpath);
    show_dir(dpath);
  }

  // Walks A: over the tree and gives the filled rows.
  std::vector<std::string> rows() {
    dos::mount(0, dos::open_host_directory(a.root().c_str()));
    walk("A");
    std::vector<std::string> r;
    for (int i = 0; i < counter && i < kRowCount; ++i) r.emplace_back(entries[i]);
    for (int i = counter; i < kRowCount; ++i) EXPECT_STREQ(entries[i], "") << i;
    return r;
  }

  dos::ScriptedKeys keys;
  fjtest::Tree a, c;
};

TEST_F(WalkTest, RootFilesFirstThenEachSubdirectoryDepthFirst) {
  for (const char* f : {"R1", "R2", "GAMES/G1", "GAMES/G2", "GAMES/SAVE/S1", "TOOLS/T1"}) a.file(f);
  EXPECT_EQ(rows(), (std::vector<std::string>{"[ROOT DIRECTORY]", file_row("R1"), file_row("R2"), "[GAMES]",
                                              file_row("G1"), file_row("G2"), "[SAVE]", file_row("S1"),
                                              "[TOOLS]", file_row("T1")}));
  EXPECT_EQ(counter, 10);
  EXPECT_EQ(recursion, -1);
  char buf[80];
  dos::getcurdir(1, buf);
  EXPECT_STREQ(buf, "");  // the walk ends at the root
}

TEST_F(WalkTest, FilesOfADirectoryComeBeforeItsSubdirectories) {
  // AAA sorts before the files, yet its block follows them.
  for (const char* f : {"AAA/IN.TXT", "BBB.TXT", "ZZZ.TXT"}) a.file(f);
  EXPECT_EQ(rows(), (std::vector<std::string>{"[ROOT DIRECTORY]", file_row("BBB.TXT"), file_row("ZZZ.TXT"),
                                              "[AAA]", file_row("IN.TXT")}));
}

TEST_F(WalkTest, EmptyRootAndEmptySubdirectory) {
  EXPECT_EQ(rows(), (std::vector<std::string>{"[ROOT DIRECTORY]"}));
  a.dir("EMPTY");
  EXPECT_EQ(rows(), (std::vector<std::string>{"[ROOT DIRECTORY]", "[EMPTY]"}));
}

TEST_F(WalkTest, HostNamesBecomeDosNames) {
  a.file("DATA.OLD/x.txt");
  a.file("ABCDEFGH.IJK/y.txt");
  a.file("My Documents/letter to mum.doc", 12, "2001-06-14 21:30:00");
  a.file("caf\xc3\xa9.txt", 3, "1975-03-01 08:00:00");
  a.file(".profile");
  EXPECT_EQ(rows(), (std::vector<std::string>{
                        "[ROOT DIRECTORY]", file_row("CAF\x90.TXT", "01-01-80", 3), "[ABCDEFGH.IJK]",
                        file_row("Y.TXT"), "[DATA.OLD]", file_row("X.TXT"), "[MYDOCU~1]",
                        file_row("LETTER~1.DOC", "06-14-101", 12)}));
  EXPECT_EQ(std::strlen(entries[2]), 14u);
}

TEST_F(WalkTest, LinksAndSpecialFilesAreNotListed) {
  fjtest::Tree outside;
  outside.file("SECRET.TXT");
  a.file("SUB/REAL.TXT");
  ASSERT_EQ(::symlink(outside.root().c_str(), a.path("SUB/ESCAPE").c_str()), 0);
  ASSERT_EQ(::symlink("REAL.TXT", a.path("SUB/ALIAS.TXT").c_str()), 0);
  ASSERT_EQ(::mkfifo(a.path("SUB/PIPE").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("..", a.path("SUB/LOOP").c_str()), 0);
  EXPECT_EQ(rows(), (std::vector<std::string>{"[ROOT DIRECTORY]", "[SUB]", file_row("REAL.TXT")}));
}

TEST_F(WalkTest, StartsFromTheRootWhereverTheDriveStood) {
  a.file("ROOT.TXT");
  a.file("SUB/DEEP.TXT");
  dos::mount(0, dos::open_host_directory(a.root().c_str()));
  dos::setdisk(0);
  ASSERT_EQ(dos::chdir("SUB"), 0);
  dos::setdisk(2);
  walk("A");
  EXPECT_EQ(counter, 4);
  EXPECT_EQ(std::string(entries[1]), file_row("ROOT.TXT"));
  char buf[80];
  dos::getcurdir(1, buf);
  EXPECT_STREQ(buf, "");
}

TEST_F(WalkTest, MoreRowsThanTheTableAreCountedNotStored) {
  for (int i = 0; i < 1000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%04d.DAT", i);
    a.file(name);
  }
  for (const char* d : {"X1", "X2", "X3"})
    for (int i = 0; i < 10; ++i) a.file(std::string(d) + "/FILE" + std::to_string(i));
  std::vector<std::string> r = rows();
  EXPECT_EQ(counter, 1 + 1000 + 3 * 11);
  ASSERT_EQ(r.size(), 200u);
  EXPECT_EQ(r[199], file_row("F0198.DAT"));
}

TEST_F(WalkTest, DriveWithoutDiskEndsTheProgram) {
  c.dir("WORK");
  dos::setdisk(2);
  ASSERT_EQ(dos::chdir("WORK"), 0);
  keys.push("x");
  ::testing::internal::CaptureStdout();
  int status = fjtest::exit_status([&] { walk("B"); });
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "\nB:\\ is not a directory.\nPlease reload program and try again!\nPress any key . . . ");
  EXPECT_EQ(keys.pending(), 0u);
  EXPECT_EQ(dos::getdisk(), 2);  // back where the user was
  char buf[80];
  dos::getcurdir(0, buf);
  EXPECT_STREQ(buf, "WORK");
}

}  // namespace
