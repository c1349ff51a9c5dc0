// The walk over real directory trees mounted as drive A:.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/rows.h"
#include "catalogue/walk.h"
#include "control/pass.h"
#include "control/control.h"
#include "dos/dir.h"
#include "platform/drive/drive.h"
#include "dos/session.h"
#include "support/exit.h"
#include "support/keys.h"
#include "support/deep_tree.h"
#include "support/tree.h"

namespace {

using fjtest::make_chain;
using fjtest::make_wide;
using fjtest::remove_below;

// The soft limit of open files for as long as the object lives.
class FileLimit {
 public:
  explicit FileLimit(rlim_t files) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    struct rlimit rl = saved_;
    rl.rlim_cur = std::min(files, saved_.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &rl);
  }
  ~FileLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  struct rlimit saved_;
};

// Runs as nobody for as long as the object lives, when the test runs as
// root, so that permissions hold.
class AsNobody {
 public:
  AsNobody() : root_(::geteuid() == 0) {
    if (root_) ok_ = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
  }
  ~AsNobody() {
    if (root_) {
      if (::seteuid(0) != 0 || ::setegid(0) != 0) std::abort();
    }
  }
  bool ok() const { return ok_; }

 private:
  bool root_;
  bool ok_ = true;
};

std::string file_row(const char* name, const char* date = "04-09-91", int size = 0) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%12s %8s %7d", name, date, size);
  return buf;
}

class WalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fjtest::set_test_zone();
    dos::start_headless(&keys, fjtest::throw_exit);
    dos::unmount_all();
    dos::mount(1, nullptr);
    dos::mount(2, dos::open_host_directory(c.root().c_str()));
  }
  void TearDown() override {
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
    if (show_dir(dpath) != 0) cannot_enter();  // the form's way out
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

  // Walks A: where the walk cannot enter a directory: the status, what went
  // to standard output and what to standard error.
  struct Failed {
    int status = -1;
    std::string out, err;
  };
  Failed walk_failing() {
    dos::mount(0, dos::open_host_directory(a.root().c_str()));
    keys.push("x");
    Failed f;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    f.status = fjtest::exit_status([&] { walk("A"); });
    f.out = ::testing::internal::GetCapturedStdout();
    f.err = ::testing::internal::GetCapturedStderr();
    return f;
  }

  fjtest::ScriptedKeys keys;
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
                        file_row("LETTER~1.DOC", "06-14-01", 12)}));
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

TEST_F(WalkTest, DeepAndWideTreesGiveTheirTrueCount) {
  struct Case {
    const char* tree;
    int levels;       // a chain this deep; 0 for the wide tree
    bool side;        // a side branch at every level
    rlim_t files;     // the limit of open files
    int rows;         // rows after the root header
    const char* row1;
  } cases[] = {
      {"3,000 levels", 3000, false, 1024, 3000, "[A]"},
      {"300 levels, a side branch at each", 300, true, 1024, 900, "[A]"},
      {"the same with 40 files open at most", 300, true, 40, 900, "[A]"},
      {"40,000 subdirectories in one", 0, false, 1024, 40000, "[D00000]"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.tree);
    if (k.levels)
      make_chain(a.root(), k.levels, k.side);
    else
      make_wide(a.root(), 40000);
    {
      FileLimit limit(k.files);
      rows();
    }
    EXPECT_EQ(counter, 1 + k.rows);
    EXPECT_STREQ(entries[1], k.row1);
    EXPECT_EQ(recursion, -1);
    char buf[80];
    dos::getcurdir(1, buf);
    EXPECT_STREQ(buf, "");
    dos::unmount_all();
    remove_below(a.root());
  }
}

TEST_F(WalkTest, SideBranchesComeBackInOrderWithFewFilesOpen) {
  // Each level's own subdirectories first, so the Z branches come back from
  // the deepest up: the walk climbs back through levels it had to let go.
  make_chain(a.root(), 60, true);
  std::vector<std::string> want{"[ROOT DIRECTORY]"};
  for (int i = 0; i < 60; ++i) want.push_back("[A]");
  for (int i = 0; i < 60; ++i) {
    want.push_back("[Z]");
    want.push_back(file_row("F.TXT"));
  }
  FileLimit limit(16);
  EXPECT_EQ(rows(), want);
  dos::unmount_all();
  remove_below(a.root());
}

TEST_F(WalkTest, DeeperThanTenThousandLevelsEndsTheProgram) {
  // The walk's last guard, well before its stack could run out.
  make_chain(a.root(), 10001, false);
  Failed f = walk_failing();
  EXPECT_EQ(f.status, 1);
  EXPECT_EQ(f.out, "\nA is not a directory.\nPlease reload program and try again!\nPress any key . . . ");
  EXPECT_EQ(f.err, "floppyjacket: A: nested more than 10000 directories deep\n");
  EXPECT_EQ(counter, 1 + 10000);
  dos::unmount_all();
  remove_below(a.root());
}

TEST_F(WalkTest, DirectoryThatCannotBeReadInFullEndsTheProgramWithItsCause) {
  struct Case {
    const char* dir;
    mode_t mode;
    const char* shown;
    const char* cause;
  } cases[] = {
      {"NOX", 0644, "NOX", "floppyjacket: A:\\NOX: Permission denied\n"},        // read, no search
      {"NOREAD", 0311, "NOREAD", "floppyjacket: A:\\NOREAD: Permission denied\n"},  // search, no read
      {"SUB/NOX", 0644, "NOX", "floppyjacket: A:\\SUB\\NOX: Permission denied\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.dir);
    a.file("OK.TXT");
    a.file(std::string(k.dir) + "/IN.TXT");
    ASSERT_EQ(::chmod(a.root().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(a.path(k.dir).c_str(), k.mode), 0);
    Failed f;
    {
      AsNobody nobody;
      ASSERT_TRUE(nobody.ok());
      f = walk_failing();
    }
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(f.out, "\n" + std::string(k.shown) +
                         " is not a directory.\nPlease reload program and try again!\nPress any key . . . ");
    EXPECT_EQ(f.err, k.cause);
    ::chmod(a.path(k.dir).c_str(), 0755);
    std::string dir = k.dir;
    std::filesystem::remove_all(a.path(dir.substr(0, dir.find('/'))));
  }
}

}  // namespace
