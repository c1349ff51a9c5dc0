// A sleeve written to a full disk: the old file stays as it was, a new name
// leaves nothing, and the program says so and ends with status 1. The disk is
// a 64 KiB tmpfs filled up but for 4 KiB, so the first part of the sleeve
// fits and the rest does not.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/files.h"
#include "support/run.h"

namespace {

using fjtest::Tree;

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting the small tmpfs needs root";
    if (::mount("tmpfs", full.path().c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    mounted = true;
    fjtest::write_file(disk / "R1.TXT", "a file on the disk");
    fjtest::write_file(full / "OLD.PRN", "the old sleeve");
    // Fill the disk, then give 4 KiB back.
    {
      std::ofstream filler(full / "FILLER", std::ios::binary);
      std::string block(4096, 'f');
      while (filler.write(block.data(), block.size()) && filler.flush()) {
      }
    }
    auto size = std::filesystem::file_size(full / "FILLER");
    ASSERT_GT(size, 8192u);
    std::filesystem::resize_file(full / "FILLER", size / 4096 * 4096 - 4096);
  }
  void TearDown() override {
    if (mounted) ::umount2(full.path().c_str(), MNT_DETACH);
  }
  Tree disk, full;
  bool mounted = false;
};

TEST_F(FullDisk, OldFileKeptAndNoPartialFileLeft) {
  for (const char* name : {"OLD.PRN", "NEW.PRN"}) {
    SCOPED_TRACE(name);
    fjtest::Result r = fjtest::run_program(std::string("T\na3fC:\\") + name + "\n n",
                                           {{"FLOPPYJACKET_A", disk.path()}, {"FLOPPYJACKET_C", full.path()}});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "File write error.\n");
    EXPECT_EQ(fjtest::read_file(full / "OLD.PRN"), "the old sleeve");
    EXPECT_EQ(fjtest::names_in(full.path()), (std::set<std::string>{"FILLER", "OLD.PRN"}));
  }
}

}  // namespace

namespace {

// A file written in place (it has another hard link) takes its room before
// an old byte is touched: on a disk too full for the sleeve, the old file
// keeps every byte.
TEST_F(FullDisk, AFileWrittenInPlaceKeepsItsBytesWhenTheRoomIsNotThere) {
  ASSERT_EQ(::link((full / "OLD.PRN").c_str(), (full / "OLD.LNK").c_str()), 0);
  fjtest::write_file(full / "LAST", std::string(4096, 'l'));  // the 4 KiB left: the old file's block is all there is
  fjtest::Command c;
  c.argv = {FJ_BINARY, "-t", "T", "-o", full / "OLD.PRN", disk.path()};
  c.unset_prefixes = {"FLOPPYJACKET_"};
  fjtest::Result r = fjtest::run(c);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("written over in place: it has other hard links"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
  EXPECT_EQ(fjtest::read_file(full / "OLD.PRN"), "the old sleeve");
}

}  // namespace
