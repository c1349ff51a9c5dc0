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
