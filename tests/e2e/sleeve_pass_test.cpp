// Whole passes through the real program, headless: keys on standard input,
// drives and ports from the environment, sleeves read back from real files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e/small_disk.h"
#include "support/files.h"
#include "support/procs.h"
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
// reaches the question: Y there runs a second pass that prints. The status
// still tells of the sleeve that did not arrive.
TEST_F(Pass, FailuresAreReportedAndTheQuestionStillComes) {
  ASSERT_EQ(mkfifo((out / "fifo").c_str(), 0600), 0);
  write_file(out / "RO.PRN", "read-only");
  ASSERT_EQ(chmod((out / "RO.PRN").c_str(), 0444), 0);
  struct {
    const char* name;
    std::string var, value;  // the port variable to set
    std::string dest;        // the destination keys
    const char* message;
  } table[] = {
      {"full device", "FLOPPYJACKET_LPT1", "/dev/full", "1", "Printer error."},
      {"failing command", "FLOPPYJACKET_LPT2", "|cat >/dev/null; exit 2", "2", "Printer error."},
      {"endless command", "FLOPPYJACKET_LPT2", "|sleep 1000", "2", "Printer error."},
      {"port not there", "FLOPPYJACKET_LPT3", "/nonexistent/dir/lp", "3", "Cannot open LPT3."},
      {"fifo nobody reads", "FLOPPYJACKET_LPT1", out / "fifo", "1", "Cannot open LPT1."},
      {"empty command", "FLOPPYJACKET_LPT1", "|", "1", "Cannot open LPT1."},
      {"missing directory", "", "", "fC:\\NOSUCH\\OUT.PRN\n", "Cannot create file."},
      {"read-only file", "", "", "fC:\\RO.PRN\n", "Cannot create file."},
      {"file to a full PRN", "FLOPPYJACKET_LPT1", "/dev/full", "fPRN\n", "File write error."},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    std::map<std::string, std::string> e = env;
    e["FLOPPYJACKET_PRINTER_TIMEOUT_MS"] = "300";
    if (!row.var.empty()) e[row.var] = row.value;
    unlink((out / "AFTER.PRN").c_str());
    Result r = run("T\na3" + row.dest + " y" "T\na3fC:\\AFTER.PRN\n" + kQuestionNo, e);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
    std::string after = read_file(out / "AFTER.PRN");
    EXPECT_EQ(after, fjtest::sleeve('3', "T", a_rows, 6, free_shown(after)));
    EXPECT_FALSE(exists(out / "NOSUCH"));
  }
  EXPECT_EQ(read_file(out / "RO.PRN"), "read-only");
}

// Esc in a later form does not hide a sleeve that never arrived; a sleeve
// that did arrive leaves the status at 0.
TEST_F(Pass, ExitStatusAfterEsc) {
  struct {
    const char* name;
    std::string keys;
    int status;
  } table[] = {
      {"failure, then Esc", "T\na3fC:\\NOSUCH\\OUT.PRN\n y\x1b", 1},
      {"sleeve, then Esc", "T\na3fC:\\OUT.PRN\ny\x1b", 0},
  };
  for (const auto& row : table) {
    Result r = run(row.keys, env);
    EXPECT_EQ(r.status, row.status) << row.name << ": " << r.err;
  }
}

// Killed while its printer command runs, the program ends the command too.
TEST_F(Pass, ProgramKilledMeanwhileEndsItsPrinterCommand) {
  std::string pid_file = out / "pid";
  fjtest::Result r = fjtest::shell(
      "printf 'T\\na31 n' | \"$FJ\" & p=$!; i=0; "
      "while [ ! -s \"$PIDF\" ] && [ $i -lt 500 ]; do sleep 0.02; i=$((i+1)); done; "
      "kill -TERM $p; wait $p; echo $?",
      {{"FJ", FJ_BINARY}, {"PIDF", pid_file}, {"FLOPPYJACKET_A", disk.path()},
       {"FLOPPYJACKET_LPT1", "|echo $$ > '" + pid_file + "'; sleep 1000"}});
  EXPECT_EQ(r.out, "143\n") << r.err;
  std::string pid = read_file(pid_file);
  ASSERT_FALSE(pid.empty());
  EXPECT_TRUE(fjtest::group_gone(std::stoi(pid)));
}

// DOS takes a device name with a colon or any extension for the device.
TEST_F(Pass, DeviceSpellingsAreTheDevices) {
  for (const char* name : {"LPT1:", "lpt2:", "PRN.TXT", "LPT3.PRN"}) {
    SCOPED_TRACE(name);
    std::map<std::string, std::string> e = env;
    for (int n = 1; n <= 3; ++n)
      e["FLOPPYJACKET_LPT" + std::to_string(n)] = out / ("port" + std::to_string(n));
    Result r = run(std::string("T\na3f") + name + "\n" + kQuestionNo, e);
    EXPECT_EQ(r.status, 0) << r.err;
    int port = name[3] >= '1' && name[3] <= '3' ? name[3] - '0' : 1;
    std::string sleeve = read_file(out / ("port" + std::to_string(port)));
    EXPECT_EQ(sleeve, fjtest::sleeve('3', "T", a_rows, 6, free_shown(sleeve)));
    for (int n = 1; n <= 3; ++n) unlink((out / ("port" + std::to_string(n))).c_str());
  }
  // NUL in its spellings takes the sleeve and keeps nothing.
  for (const char* name : {"NUL.PRN", "nul:"}) {
    Result r = run(std::string("T\na3f") + name + "\n" + kQuestionNo, env);
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    EXPECT_EQ(r.err, "") << name;
  }
  EXPECT_EQ(names_in(disk.path()), (std::set<std::string>{"GAMES", "R1.TXT"}));
}

}  // namespace
