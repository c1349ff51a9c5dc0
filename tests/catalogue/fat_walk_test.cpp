// The walk over FAT floppy images mounted from FLOPPYJACKET_A, as DOS
// would catalogue the same disk.
#include <gtest/gtest.h>

#include <cstring>

#include "catalogue/rows.h"
#include "catalogue/walk.h"
#include "control/pass.h"
#include "control/control.h"
#include "dos/dir.h"
#include "dos/drives.h"
#include "platform/drive/drive.h"
#include "dos/session.h"
#include "support/exit.h"
#include "support/fat_images.h"
#include "support/keys.h"

namespace {

using namespace fjtest;

class FatWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    dos::start_headless(&keys, fjtest::throw_exit);
    img = sample_image(t);
  }
  void TearDown() override {
    dos::unmount_all();
    unsetenv("FLOPPYJACKET_A");
  }
  // As the main loop does it: mount from the environment, make A: current,
  // walk it; the exit status when the walk ends the program, else -1.
  int walk(const WalkHooks* hooks = nullptr) {
    setenv("FLOPPYJACKET_A", img.c_str(), 1);
    dos::mount_from_environment();
    for (auto& row : entries) std::memset(row, 0, sizeof row);
    counter = 0;
    std::strcpy(dpath, "A:\\");
    cdrive = dos::getdisk();
    std::strcpy(cpath, "\\");
    dos::getcurdir(0, cpath + 1);
    dos::setdisk(0);
    return exit_status([hooks] {
      scan_root(dpath, hooks);
      if (show_dir(dpath, hooks) != 0) cannot_enter();  // the form's way out
    });
  }
  std::vector<std::string> rows() {
    std::vector<std::string> r;
    for (int i = 0; i < counter && i < kRowCount; ++i) r.emplace_back(entries[i]);
    return r;
  }

  fjtest::ScriptedKeys keys;
  Tree t;
  std::string img;
};

// What the walk tells of, for a list: the rows' entries, and those it
// leaves out.
std::vector<std::string> told_seen, told_left_out;
void note_seen(int, const dos::ffblk* ff) { told_seen.emplace_back(ff ? ff->ff_name : "\\"); }
void note_left_out(int depth, const dos::ffblk* ff) {
  told_left_out.push_back(std::to_string(depth) + " " + ff->ff_name + " " + std::to_string(ff->ff_attrib));
}

// Told of what the rows leave out, the walk gives the same rows: the label
// and the root's hidden and system file go to left_out alone, in the
// root's order.
TEST_F(FatWalk, WhatTheRowsLeaveOutIsToldOfAndTheRowsStayTheSame) {
  ASSERT_EQ(walk(), -1);
  std::vector<std::string> plain = rows();
  told_seen.clear(), told_left_out.clear();
  WalkHooks hooks;
  hooks.seen = note_seen;
  hooks.left_out = note_left_out;
  ASSERT_EQ(walk(&hooks), -1);
  EXPECT_EQ(rows(), plain);
  EXPECT_EQ(told_left_out, (std::vector<std::string>{"0 SLEEVES " + std::to_string(dos::FA_LABEL),
                                                     "0 HIDDEN.SYS " +
                                                         std::to_string(dos::FA_HIDDEN | dos::FA_SYSTEM | dos::FA_ARCH)}));
  EXPECT_EQ(told_seen.size(), size_t(counter));
  for (const std::string& name : told_seen) EXPECT_NE(name, "HIDDEN.SYS");
}

TEST_F(FatWalk, CatalogueOfAFloppy) {
  ASSERT_EQ(walk(), -1);
  std::vector<std::string> want = {
      "[ROOT DIRECTORY]",
      "  README.TXT 04-09-91     452",
      "    ZERO.DAT 01-01-00       0",
      "LONGFI~1.TEX 06-30-95    3000",
      "[SUB]",
      "     HID.TXT 03-03-93      10",
      "     SYS.BIN 04-04-94      20",
  };
  std::vector<std::string> r = rows();
  ASSERT_GE(r.size(), want.size() + 18u);
  EXPECT_EQ(std::vector<std::string>(r.begin(), r.begin() + 7), want);
  EXPECT_EQ(r[7], "      F0.TXT 01-10-01       0");  // SUB's files, then its DEEP
  EXPECT_EQ(std::vector<std::string>(r.begin() + 25, r.end()),
            (std::vector<std::string>{"[DEEP]", "         X.C 12-31-99       7", "[DATA.OLD]"}));
  for (const auto& row : r) EXPECT_EQ(row.find("SLEEVES"), std::string::npos);

  dos::dfree df;
  dos::getdfree(1, &df);
  EXPECT_EQ((long long)df.df_avail * df.df_bsec * df.df_sclus, mdir_free(img));
}

// A directory that cannot be read, or that is cross-linked with one already
// walked, cannot be entered: the program ends through the walk's failure
// path, naming it.
TEST_F(FatWalk, UnreadableDirectoryEndsTheProgram) {
  struct Case {
    const char* name;
    uint16_t (*cluster)(uint16_t sub);  // DATA.OLD's first cluster, given SUB's
    const char* bad;
  };
  const Case cases[] = {
      {"SUB at cluster 0", nullptr, "SUB"},
      {"DATA.OLD cross-linked with SUB", [](uint16_t sub) { return sub; }, "DATA.OLD"},
  };
  const auto good = load(img);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto b = good;
    size_t sub = 0, old = 0;
    for (size_t k = 19 * 512; k < 33 * 512; k += 32) {
      if (memcmp(&b[k], "SUB        ", 11) == 0) sub = k;
      if (memcmp(&b[k], "DATA    OLD", 11) == 0) old = k;
    }
    ASSERT_TRUE(sub && old);
    if (c.cluster) {
      uint16_t to = c.cluster(uint16_t(b[sub + 26] | b[sub + 27] << 8));
      b[old + 26] = uint8_t(to), b[old + 27] = uint8_t(to >> 8);
    } else {
      b[sub + 26] = 0, b[sub + 27] = 0;
    }
    save(img, b);
    keys.push("x");
    ::testing::internal::CaptureStdout();
    int status = walk();
    std::string out = ::testing::internal::GetCapturedStdout();
    dos::unmount_all();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, std::string("\n") + c.bad +
                       " is not a directory.\nPlease reload program and try again!\nPress any key . . . ");
  }
}

// A directory named with bytes that would make a path ("\", "C:", ...) is
// walked under its shown name into its own cluster, once; "." and ".." in
// the root are passed over. DATA.OLD, the last directory, is renamed.
TEST_F(FatWalk, CraftedNamesAreNoPaths) {
  ASSERT_EQ(walk(), -1);
  const std::vector<std::string> good = rows();
  ASSERT_EQ(good.back(), "[DATA.OLD]");
  struct Name {
    const char* bytes;  // the 11 name bytes
    const char* header;  // the last row, or none
  };
  const Name names[] = {
      {"\\          ", "[_]"}, {"C:         ", "[C_]"}, {"A:\\        ", "[A__]"},
      {"/          ", "[_]"},  {"*          ", "[_]"},  {"?          ", "[_]"},
      {"..         ", nullptr}, {".          ", nullptr},
  };
  const auto bytes = load(img);
  for (const Name& n : names) {
    SCOPED_TRACE(n.bytes);
    auto b = bytes;
    size_t at = 19 * 512;
    while (memcmp(&b[at], "DATA    OLD", 11) != 0) at += 32;
    memcpy(&b[at], n.bytes, 11);
    save(img, b);
    std::vector<std::string> want(good.begin(), good.end() - 1);
    if (n.header) want.push_back(n.header);
    EXPECT_EQ(walk(), -1);
    EXPECT_EQ(rows(), want);
    dos::unmount_all();
  }
}

// No disk holds a directory deeper than DOS can name (32 levels of
// one-letter names fill its 63 characters): one deeper cannot be entered.
TEST_F(FatWalk, DeeperThanDosCanNameEndsTheProgram) {
  for (int levels : {32, 33}) {
    SCOPED_TRACE(levels);
    run("mformat -C -f 1440 -i " + q(img) + " ::");
    std::string p = "::", dirs;
    for (int i = 0; i < levels; i++) p += "/A", dirs += " " + p;
    run("mmd -i " + q(img) + dirs);
    keys.push("x");
    ::testing::internal::CaptureStdout();
    int status = walk();
    std::string out = ::testing::internal::GetCapturedStdout();
    dos::unmount_all();
    EXPECT_EQ(counter, 33);  // the root's header and 32 levels' headers
    if (levels == 32) {
      EXPECT_EQ(status, -1);
      EXPECT_EQ(out, "");
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(out, "\nA is not a directory.\nPlease reload program and try again!\nPress any key . . . ");
    }
  }
}

// A floppy changed in its drive between passes is read afresh; an image
// that no longer holds a volume is a drive without a disk.
TEST_F(FatWalk, ChangedDiskIsReadAgain) {
  ASSERT_EQ(walk(), -1);
  auto other = t / "other.img";
  run("mformat -C -f 720 -i " + q(other) + " ::");
  run("mcopy -m -i " + q(other) + " " + q(host_file(t, "NEW.TXT", 5, "1990-01-02 00:00:00")) + " ::/");
  save(img, load(other));  // the same file, new contents
  dos::setdisk(0);
  dos::Volume* a = dos::drive_at(0);
  ASSERT_TRUE(a);
  std::vector<dos::DirEntry> es;
  ASSERT_TRUE(a->list({}, es));
  ASSERT_EQ(es.size(), 1u);
  EXPECT_STREQ(es[0].name, "NEW.TXT");
  save(img, {});
  dos::setdisk(0);
  EXPECT_EQ(dos::drive_at(0), nullptr);
  EXPECT_NE(dos::chdir("A:\\"), 0);
  dos::dfree df;
  dos::getdfree(1, &df);
  EXPECT_EQ(df.df_total, 0);
}

// A disk put in the image's place (mv other swap), raw or archival, is the
// disk of the next pass; the path is opened only when the drive is first
// used, so an image that appears after the start is found.
TEST_F(FatWalk, ImageReplacedAtItsPathIsTheNextPassDisk) {
  for (const char* ext : {".img", ".img.gz"}) {
    SCOPED_TRACE(ext);
    std::string swap = t / (std::string("swap") + ext), other = t / (std::string("other") + ext);
    setenv("FLOPPYJACKET_A", swap.c_str(), 1);
    dos::mount_from_environment();  // nothing at the path yet
    auto make = [&](const std::string& to, const char* name) {
      std::string raw = t / "made.img";
      run("rm -f " + q(raw) + "; mformat -C -f 720 -i " + q(raw) + " ::");
      run("mcopy -m -i " + q(raw) + " " + q(host_file(t, name, 5, "1990-01-02 00:00:00")) + " ::/");
      run(std::string(ext) == ".img" ? "cp " + q(raw) + " " + q(to) : "gzip -c " + q(raw) + " > " + q(to));
    };
    make(swap, "OLD.TXT");
    make(other, "NEW.TXT");
    auto names = [] {
      std::vector<std::string> r;
      dos::setdisk(0);
      dos::ffblk ff;
      for (int done = dos::findfirst("A:\\*.*", &ff, 0); !done; done = dos::findnext(&ff)) r.emplace_back(ff.ff_name);
      return r;
    };
    EXPECT_EQ(names(), std::vector<std::string>{"OLD.TXT"});
    run("mv " + q(other) + " " + q(swap));
    EXPECT_EQ(names(), std::vector<std::string>{"NEW.TXT"});
    dos::unmount_all();
  }
}

}  // namespace
