// The walk through the real program, headless: a drive without a disk ends
// it, and a disk of more rows than the table still reports its true count.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>

#include "support/tree.h"

namespace {

struct Outcome {
  int status = -1;
  std::string out;
};

Outcome run(const std::string& keys, const std::map<std::string, std::string>& env) {
  fjtest::Tree io;
  std::ofstream(io.path("keys"), std::ios::binary) << keys;
  pid_t pid = fork();
  if (pid == 0) {
    for (const char* v : {"FLOPPYJACKET_A", "FLOPPYJACKET_B", "FLOPPYJACKET_C"}) unsetenv(v);
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    int in = open(io.path("keys").c_str(), O_RDONLY);
    int out = open(io.path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open("/dev/null", O_WRONLY);
    dup2(in, 0), dup2(out, 1), dup2(err, 2);
    execl("/usr/bin/timeout", "timeout", "60", FJ_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  Outcome r;
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = io.read("out");
  return r;
}

TEST(WalkPass, DriveWithoutDiskPrintsThreeLinesAndExitsOne) {
  fjtest::Tree a, c;
  Outcome r = run("T\nb3fOUT.PRN\nx", {{"FLOPPYJACKET_A", a.root()}, {"FLOPPYJACKET_C", c.root()}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "\nB:\\ is not a directory.\nPlease reload program and try again!\nPress any key . . . ");
  EXPECT_FALSE(std::filesystem::exists(c.path("OUT.PRN")));
}

TEST(WalkPass, MoreThanTwoHundredRowsCountInFull) {
  fjtest::Tree a, c;
  for (int i = 0; i < 1000; ++i) a.file("F" + std::to_string(i) + ".DAT", 1);
  for (const char* d : {"X1", "X2", "X3"})
    for (int i = 0; i < 10; ++i) a.file(std::string(d) + "/FILE" + std::to_string(i));
  for (char size : {'3', '5'}) {
    Outcome r = run(std::string("T\na") + size + "fC:\\OUT.PRN\nn",
                    {{"FLOPPYJACKET_A", a.root()}, {"FLOPPYJACKET_C", c.root()}});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(c.read("OUT.PRN").find(" Files on this disk:      1033"), std::string::npos) << size;
  }
}

}  // namespace
