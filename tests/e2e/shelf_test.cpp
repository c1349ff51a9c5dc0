// --labels and --index through the real program: the printer stream they
// write (sheets and pages, each ending with the reset), the outputs they
// share with sleeves (-o, -p), a disk that cannot be read among good ones,
// and the command lines they refuse.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/run.h"
#include "support/tree.h"

namespace {

using fjtest::Result;
using fjtest::Tree;

Result floppyjacket(const std::vector<std::string>& args, const std::string& cwd,
                    std::map<std::string, std::string> env = {}) {
  fjtest::Command c;
  c.argv = {FJ_BINARY};
  c.argv.insert(c.argv.end(), args.begin(), args.end());
  c.env = std::move(env);
  c.unset_prefixes = {"FLOPPYJACKET_"};
  c.cwd = cwd;
  return fjtest::run(c);
}

// Ten disks: a sheet of nine labels and one on the next, each sheet asking
// for its paper; the index's pages each with its header. Through -o and
// through a printer command on -p alike, the same bytes.
TEST(ShelfOutput, SheetsAndPagesEachEndWithTheReset) {
  Tree d;
  std::vector<std::string> disks;
  for (int i = 0; i < 10; ++i) {
    d.file("D" + std::to_string(i) + "/A.TXT", 1);
    disks.push_back("D" + std::to_string(i));
  }
  struct Case {
    const char* option;
    size_t pages;
    const char* each_page;  // what every page starts with
  } cases[] = {
      {"--labels=AVERY-5096", 2, "\x1b&l2A\x1b(s16.67H"},
      {"--labels=avery-l7666", 1, "\x1b&l26A\x1b(s16.67H"},
      {"--index", 1, "\x1b(s12H\x1b&l8D\x1b(s3BSHELF INDEX\x1b(s0B"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {c.option, "-o", "out.prn"};
    args.insert(args.end(), disks.begin(), disks.end());
    Result r = floppyjacket(args, d.path());
    ASSERT_EQ(r.status, 0) << c.option << ": " << r.err;
    std::string out = d.read("out.prn");
    EXPECT_EQ(fjtest::count(out, "\x1b" "E"), c.pages) << c.option;
    EXPECT_EQ(out.substr(out.size() - 2), "\x1b" "E") << c.option;
    EXPECT_EQ(fjtest::count(out, c.each_page), c.pages) << c.option;
    EXPECT_EQ(out.rfind(c.each_page, 0), 0u) << c.option;

    args[1] = "-p";
    args[2] = "2";
    r = floppyjacket(args, d.path(), {{"FLOPPYJACKET_LPT2", "|cat > lpt2.prn"}});
    ASSERT_EQ(r.status, 0) << c.option << ": " << r.err;
    EXPECT_EQ(d.read("lpt2.prn"), out) << c.option;
  }
}

// A disk that cannot be read gets its line and no label or index entry; the
// others are still done, and the run ends with status 1.
TEST(ShelfOutput, ADiskThatCannotBeReadIsLeftOut) {
  Tree d;
  d.file("GOOD/A.TXT", 1);
  fjtest::write_file(d / "junk.img", std::string(5000, 'x'));
  for (const char* option : {"--labels=avery-5196", "--index"}) {
    Result r = floppyjacket({option, "-o", "out.prn", "junk.img", "GOOD"}, d.path());
    EXPECT_EQ(r.status, 1) << option;
    EXPECT_EQ(r.err, "floppyjacket: junk.img: 5000 bytes read, but no file system known on it\n") << option;
    std::string out = d.read("out.prn");
    EXPECT_NE(out.find("GOOD"), std::string::npos) << option;
    EXPECT_EQ(out.find("JUNK"), std::string::npos) << option;
  }
  // None of them readable: no output at all, the old file kept.
  fjtest::write_file(d / "old.prn", "old");
  EXPECT_EQ(floppyjacket({"--index", "-o", "old.prn", "junk.img"}, d.path()).status, 1);
  EXPECT_EQ(d.read("old.prn"), "old");
}

TEST(ShelfOutput, WrongCommandLinesAreRefused) {
  Tree d;
  d.dir("D");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--labels=avery-9999", "D"},
       "unknown label template 'avery-9999' (avery-5096, avery-5196, avery-l7666)"},
      {{"--labels"}, "option '--labels' needs a value"},
      {{"--labels=avery-5096", "--labels=avery-5196", "D"}, "--labels given more than once"},
      {{"--labels=avery-5096", "--index", "D"}, "--labels, --index, --list and --raw each make an output of their own; give one"},
      {{"--index", "--list=csv", "D"}, "--labels, --index, --list and --raw each make an output of their own; give one"},
      {{"--index", "--raw=x.img", "D"}, "--labels, --index, --list and --raw each make an output of their own; give one"},
      {{"--index"}, "no DISK given"},
  };
  for (const Case& c : cases) {
    Result r = floppyjacket(c.args, d.path());
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_EQ(r.err, std::string("floppyjacket: ") + c.message + "\nTry 'floppyjacket --help'.\n") << c.args[0];
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fjtest::exists(d / "x.img"));
}

}  // namespace
