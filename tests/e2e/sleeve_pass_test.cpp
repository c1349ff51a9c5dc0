// Whole passes through the real program, headless: keys on standard input,
// drives and ports from the environment, sleeves read back from real files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "e2e/small_disk.h"
#include "support/files.h"
#include "support/run.h"
#include "support/sleeve.h"
#include "support/tree.h"

namespace {

using namespace fjtest;

// Runs the program with the keys as its standard input and the given
// variables added to its environment, in UTC.
Result run(const std::string& keys, std::map<std::string, std::string> env) {
  env["TZ"] = "UTC";
  return run_program(keys, env);
}

// A bigger disk: 160 files in one subdirectory, 163 rows.
void big_disk(const Tree& disk) {
  disk_file(disk, "R1.TXT", 1);
  for (int i = 0; i < 160; ++i) disk_file(disk, "BIG/F" + std::to_string(i) + ".TXT", 10);
}

const std::string kQuestionNo = "n";

class Pass : public ::testing::Test {
 protected:
  void SetUp() override {
    a_rows = small_disk(disk);
    env = {{"FLOPPYJACKET_A", disk.path()}, {"FLOPPYJACKET_C", out.path()}};
  }
  Tree disk, out;
  std::vector<std::string> a_rows;
  std::map<std::string, std::string> env;
};

TEST_F(Pass, BothSizesToAFileByteForByte) {
  for (char size : {'3', '5'}) {
    SCOPED_TRACE(size);
    Result r = run(std::string("MY 100% DISK\na") + size + "fC:\\OUT.PRN\n" + kQuestionNo, env);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string sleeve = read_file(out / "OUT.PRN");
    long free = free_shown(sleeve);
    EXPECT_GE(free, 0);
    EXPECT_EQ(sleeve, fjtest::sleeve(size, "MY 100% DISK", a_rows, 6, free));
  }
}

TEST_F(Pass, FileAndPipedPortGetTheSameBytesAndAnOldFileIsReplaced) {
  write_file(out / "OUT.PRN", std::string(100000, 'o'));
  env["FLOPPYJACKET_LPT2"] = "|cat > '" + out / "piped" + "'";
  Result r = run("T\na3fC:\\OUT.PRN\ny" "T\na32" + kQuestionNo, env);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string file = read_file(out / "OUT.PRN");
  EXPECT_EQ(file, fjtest::sleeve('3', "T", a_rows, 6, free_shown(file)));
  std::string piped = read_file(out / "piped");
  EXPECT_EQ(free_shown(piped), free_shown(file));  // nothing was written between
  EXPECT_EQ(piped, file);
}

TEST_F(Pass, ASecondPassAfterABiggerDiskKeepsNoOldRows) {
  Tree big;
  big_disk(big);
  env["FLOPPYJACKET_B"] = big.path();
  Result r = run("BIG\nb3fC:\\BIG.PRN\ny" "SMALL\na3fC:\\SMALL.PRN\n" + kQuestionNo, env);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string first = read_file(out / "BIG.PRN");
  EXPECT_NE(first.find("Files on this disk:       162"), std::string::npos);
  EXPECT_EQ(count(first, "\x1b&a85C"), 35u);  // rows 128 to 162 in the box
  std::string second = read_file(out / "SMALL.PRN");
  EXPECT_EQ(second, fjtest::sleeve('3', "SMALL", a_rows, 6, free_shown(second)));
}

// Each failure shows its message, waits for one key, and the pass still
// reaches the question: Y there runs a second pass that prints.
TEST_F(Pass, FailuresAreReportedAndTheQuestionStillComes) {
  struct {
    const char* name;
    std::string var, value;  // the port variable to set
    std::string dest;        // the destination keys
    const char* message;
  } table[] = {
      {"full device", "FLOPPYJACKET_LPT1", "/dev/full", "1", "Printer error."},
      {"failing command", "FLOPPYJACKET_LPT2", "|cat >/dev/null; exit 2", "2", "Printer error."},
      {"port not there", "FLOPPYJACKET_LPT3", "/nonexistent/dir/lp", "3", "Cannot open LPT3."},
      {"missing directory", "", "", "fC:\\NOSUCH\\OUT.PRN\n", "Cannot create file."},
      {"file to a full PRN", "FLOPPYJACKET_LPT1", "/dev/full", "fPRN\n", "File write error."},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    std::map<std::string, std::string> e = env;
    if (!row.var.empty()) e[row.var] = row.value;
    unlink((out / "AFTER.PRN").c_str());
    Result r = run("T\na3" + row.dest + " y" "T\na3fC:\\AFTER.PRN\n" + kQuestionNo, e);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
    std::string after = read_file(out / "AFTER.PRN");
    EXPECT_EQ(after, fjtest::sleeve('3', "T", a_rows, 6, free_shown(after)));
    EXPECT_FALSE(exists(out / "NOSUCH"));
  }
}

}  // namespace
