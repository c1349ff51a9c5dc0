// The command line through the real program: sleeves for many disks in one
// run, byte for byte those of the form, their default titles, disks and
// outputs that fail, and the option errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/tmux.h"
#include "support/fat_images.h"
#include "support/run.h"

namespace {

using fjtest::broken_image;
using fjtest::Tree;
using fjtest::Result;

// Set in both batch and form_sleeve, so that nothing depending on the local time zone can differ
// between two sleeves compared byte for byte.
const std::map<std::string, std::string> kZone = {{"TZ", "UTC"}};

// Runs the program once with args after its name. An env passed by the caller replaces kZone as a
// whole, so a caller whose sleeve is compared must put TZ in it again.
Result batch(const std::vector<std::string>& args, std::map<std::string, std::string> env = kZone,
             const std::string& cwd = "") {
  fjtest::Command c;
  c.argv = {FJ_BINARY};
  c.argv.insert(c.argv.end(), args.begin(), args.end());
  c.env = env;
  // Drops FLOPPYJACKET_ variables inherited from the shell running the tests, which could redirect
  // a drive or a port. Those a test puts in env still reach the program.
  c.unset_prefixes = {"FLOPPYJACKET_"};
  c.cwd = cwd;
  return fjtest::run(c);
}

// The sleeve a headless pass of the form writes for the disk.
std::string form_sleeve(const std::string& disk, const std::string& title, char size) {
  Tree c;
  // The key script: the title and Enter, drive a, the size key, f for a file, its name and Enter,
  // then n to end. C: is mapped to the temporary directory, so the sleeve is found there as
  // OUT.PRN.
  Result r = fjtest::run_program(title + "\na" + size + "fC:\\OUT.PRN\nn",
                                 {{"FLOPPYJACKET_A", disk}, {"FLOPPYJACKET_C", c.path()}, {"TZ", "UTC"}});
  // Not an ASSERT, which gtest allows only in functions returning void. After a failed pass the
  // function goes on and returns what it reads.
  EXPECT_EQ(r.status, 0) << r.err;
  return c.read("OUT.PRN");
}

// The titles of the sleeves in a stream, in order.
std::vector<std::string> titles(const std::string& stream) {
  std::vector<std::string> out;
  // A title is the text between the sequences that switch bold on and off, so any other bold run
  // would count as a title too. The start marker is 5 bytes long (ESC ( s 3 B), and stepping past
  // it keeps the next search from finding it again. Without an end marker, substr takes the rest
  // of the stream.
  for (size_t p = 0; (p = stream.find("\x1b(s3B", p)) != std::string::npos;) {
    p += 5;
    out.push_back(stream.substr(p, stream.find("\x1b(s0B", p) - p));
  }
  return out;
}

// A directory with a file in its root and one in a subdirectory.
void small_tree(const Tree& dir) {
  dir.file("R1.TXT", 452);
  dir.file("GAMES/G1.DAT", 1234567);
}

TEST(CommandLine, SleevesAreTheFormsBytesForEachDisk) {
  Tree t, dir;
  small_tree(dir);
  std::string img1 = fjtest::sample_image(t);
  std::string img2 = t / "plain.img";
  fjtest::run("mformat -C -f 720 -i " + fjtest::q(img2) + " ::");
  for (char size : {'3', '5'}) {
    std::string expected;
    // One form pass for each disk, joined in the order of the arguments below. The batch must keep
    // that order and put nothing between sleeves.
    for (const std::string& d : {dir.path(), img1, img2}) expected += form_sleeve(d, "My Disks", size);
    // Both sizes use the same file, so the second run has to replace the first one's sleeves;
    // appending would fail the comparison.
    std::string out = t / "out.prn";
    Result r = batch({"-s", std::string(1, size), "-t", "My Disks", "-o", out, dir.path(), img1, img2});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    // Compared inside EXPECT_TRUE so that a failure does not print whole sleeves of printer codes.
    EXPECT_TRUE(t.read("out.prn") == expected) << size;
  }
}

// --filesystem reads each disk as that file system alone: a FAT disk as
// FAT gives the sleeve it gives without it, and as another file system is
// no disk of it; a directory stays a directory.
TEST(CommandLine, AChosenFileSystemIsTheOnlyOneTried) {
  Tree t, dir;
  small_tree(dir);
  std::string img = fjtest::sample_image(t);
  Result plain = batch({"-t", "T", "-o", "-", img});
  ASSERT_EQ(plain.status, 0) << plain.err;
  Result fat = batch({"--filesystem=FAT", "-t", "T", "-o", "-", img});
  EXPECT_EQ(fat.status, 0) << fat.err;
  EXPECT_TRUE(fat.out == plain.out);
  Result host = batch({"--filesystem=host", "-t", "T", "-o", "-", img, dir.path()});
  EXPECT_EQ(host.status, 1);
  EXPECT_EQ(host.err, "floppyjacket: " + img + ": 1474560 bytes read, but no file system known on it\n");
  EXPECT_TRUE(host.out == form_sleeve(dir.path(), "T", '3'));
}

TEST(CommandLine, DefaultTitlesAndTheLongTitleCut) {
  Tree t;
  // The label in the root directory wins over the boot sector's field.
  std::string labelled = t / "labelled.img";
  fjtest::run("mformat -C -f 1440 -v Root-Lbl -i " + fjtest::q(labelled) + " ::");
  auto b = fjtest::load(labelled);
  // Offset 43 is the 11-byte label field of a FAT12 or FAT16 boot sector. Ten letters and a blank
  // fill it, and the terminating NUL is not copied.
  std::memcpy(&b[43], "BOOTSECTOR ", 11);
  fjtest::save(labelled, b);
  std::string plain = t / "spare.disk.img";
  fjtest::run("mformat -C -f 1440 -i " + fjtest::q(plain) + " ::");
  t.dir("Old Games.v2");
  t.file("Old Games.v2/a.txt", 3);
  std::string long_title(70, 'x');

  // The title option stands after three of the disks and still applies to all four. The last disk,
  // ".", is the directory the program runs in.
  Result r = batch({labelled, plain, t / "Old Games.v2/", "--title=" + long_title, "."}, kZone, t / "Old Games.v2");
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> want(4, std::string(59, 'X'));
  EXPECT_EQ(titles(r.out), want);
  EXPECT_NE(r.err.find("title cut to 59 characters"), std::string::npos) << r.err;

  r = batch({labelled, plain, t / "Old Games.v2/", "."}, kZone, t / "Old Games.v2");
  EXPECT_EQ(r.status, 0) << r.err;
  // Without -t the title is the volume label, else the name less its last extension:
  // spare.disk.img gives SPARE.DISK. A trailing slash is ignored, and "." takes the real name of
  // the directory.
  EXPECT_EQ(titles(r.out), (std::vector<std::string>{"ROOT-LBL", "SPARE.DISK", "OLD GAMES", "OLD GAMES"}));
  EXPECT_EQ(r.err, "");
}

TEST(CommandLine, BadDisksAreNamedAndTheOthersStillPrinted) {
  Tree t, dir;
  small_tree(dir);
  std::string junk = t / "junk.img";
  fjtest::save(junk, std::vector<uint8_t>(5000, 0x5A));
  std::string broken = broken_image(t);
  std::string img = fjtest::sample_image(t);

  Result r = batch({"-t", "T", "-o", t / "out.prn", dir.path(), junk, t / "missing.img", broken, img});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "floppyjacket: " + junk + ": 5000 bytes read, but no file system known on it\n" +
                       "floppyjacket: " + t / "missing.img" + ": No such file or directory\n" +
                       "floppyjacket: " + broken + ": SUB is not a directory\n");
  EXPECT_TRUE(t.read("out.prn") == form_sleeve(dir.path(), "T", '3') + form_sleeve(img, "T", '3'));
  EXPECT_EQ(titles(t.read("out.prn")).size(), 2u);
}

// A disk too large to decode has one line, its reason; a drive variable is
// opened only when a pass uses its drive, which the batch's never do for B:.
TEST(CommandLine, OneReasonForADiskAndOtherDrivesLeftAlone) {
  Tree t;
  std::string huge = t / "huge.img.xz";
  fjtest::run("head -c 300M /dev/zero | xz -1 -T1 > " + fjtest::q(huge));
  std::string img = fjtest::sample_image(t);
  std::map<std::string, std::string> env = kZone;
  env["FLOPPYJACKET_B"] = huge;
  // The same image three times must give three sleeves, as repeated disks are not merged. Opening
  // B: would add a second line to standard error, which the exact comparison below would catch.
  Result r = batch({"-t", "T", "-o", t / "out.prn", huge, img, img, img}, env);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "floppyjacket: " + huge + ": the disk would be larger than 256 MiB\n");
  EXPECT_EQ(titles(t.read("out.prn")).size(), 3u);
}

TEST(CommandLine, PortsAndOutputsThatFail) {
  Tree t;
  // The name starts with a dash, so the batch runs in the image's directory to pass it bare; a
  // full path would not look like an option.
  std::string img = fjtest::sample_image(t, "mformat -C -f 1440 -i %s ::", "-odd.img");
  // A port as the form uses it; "--" ends the options before a disk named like one.
  Result r = batch({"-p", "2", "-t", "T", "--", "-odd.img"}, {{"TZ", "UTC"}, {"FLOPPYJACKET_LPT2", t / "lpt2.prn"}},
                   t.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(t.read("lpt2.prn") == form_sleeve(img, "T", '3'));

  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string message;
  } cases[] = {
      {{"-o", "/dev/full"}, {}, "floppyjacket: cannot write to /dev/full: No space left on device\n"},
      {{"-o", t / "no/such/dir/out.prn"}, {}, "floppyjacket: cannot open " + t / "no/such/dir/out.prn" + ": No such file or directory\n"},
      {{"--port=1"}, {{"FLOPPYJACKET_LPT1", "|cat >/dev/null; exit 3"}}, "floppyjacket: cannot write to LPT1: Input/output error\n"},
      {{"-p", "3"}, {{"FLOPPYJACKET_LPT3", t / "no/such/dir/lpt3"}}, "floppyjacket: cannot open LPT3: No such file or directory\n"},
  };
  // Completes each row in place, hence the non-const reference. In the LPT1 row the command reads
  // all its input and then exits with 3, so only its exit status can reveal the failure.
  for (auto& c : cases) {
    c.args.push_back("--");
    c.args.push_back(img);
    c.env["TZ"] = "UTC";
    r = batch(c.args, c.env);
    // The --port=1 row has a single argument of its own; index 1 exists there only because "--"
    // was appended.
    EXPECT_EQ(r.status, 1) << c.args[1];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST(CommandLine, HelpVersionAndWrongCommandLines) {
  Result r = batch({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Usage: floppyjacket [-s 3|5] [-t TITLE] [-o FILE | -p 1|2|3] DISK...\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("floppyjacket -o - *.img | floppyjacket-pdf -o shelf.pdf"), std::string::npos);
  EXPECT_NE(r.out.find("floppyjacket --list=csv *.img > shelf.csv"), std::string::npos);
  r = batch({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("floppyjacket 2.", 0), 0u) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2);

  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-s", "4", "x.img"}, "invalid sleeve size '4'"},
      {{"--size=35", "x.img"}, "invalid sleeve size '35'"},
      {{"-p", "4", "x.img"}, "invalid port '4'"},
      {{"--frobnicate", "x.img"}, "unknown option '--frobnicate'"},
      {{"-x", "x.img"}, "unknown option '-x'"},
      {{"x.img", "-s"}, "option '-s' needs a value"},
      {{"x.img", "--title"}, "option '--title' needs a value"},
      {{"-o", "out.prn", "-p", "1", "x.img"}, "-o and -p"},
      {{"-s", "5"}, "no DISK given"},
      {{"--list=xml", "x.img"}, "invalid list format 'xml' (csv, json, disks or html)"},
      {{"--each", "x.img", "y.img"}, "--each takes exactly one DISK"},
      {{"--each", "--raw=out.img", "x.img"}, "put %d (or %03d) in FILE"},
      {{"--each", "--list=csv", "-o", "shelf%02d.csv", "x.img"}, "-o FILE takes no %d"},
      {{"--list", "x.img"}, "invalid list format 'x.img'"},
      {{"--list=csv", "-p", "1", "x.img"}, "--list writes to -o FILE or standard output"},
      {{"--filesystem=ntfs", "x.img"}, "unknown file system 'ntfs' (host, fat"},
      {{"--raw=", "x.img"}, "--raw needs a FILE"},
      {{"--list=", "x.img"}, "invalid list format ''"},
      {{"--raw=a.img", "--raw=b.img", "x.img"}, "--raw given more than once"},
      {{"--list=csv", "--list=json", "x.img"}, "--list given more than once"},
      {{"-o", "a.prn", "--output=b.prn", "x.img"}, "-o given more than once"},
  };
  Tree t;
  for (const auto& c : cases) {
    r = batch(c.args, kZone, t.path());
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("floppyjacket: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\nTry 'floppyjacket --help'.\n"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(t / "out.prn"));
}

// On a terminal: --help prints and ends, and sleeves are not poured onto it.
TEST(CommandLine, OnATerminal) {
  Tree t;
  t.file("A.TXT", 1);
  fjtest::Tmux help;
  ASSERT_TRUE(help.start({FJ_BINARY, "--help"}));
  EXPECT_EQ(help.wait_exit(), 0);
  // (the pane's first lines may go with its resizing at the start)
  EXPECT_NE(help.capture().find("floppyjacket -o - *.img | floppyjacket-pdf -o shelf.pdf"), std::string::npos)
      << help.capture();

  fjtest::Tmux sleeves;
  // (the messages kept in a file: the pane may lose its first line)
  ASSERT_TRUE(sleeves.start_shell("'" FJ_BINARY "' '" + t.path() + "' 2>'" + t / "err" + "'"));
  // Standard output is the pane itself, and this refusal counts as a wrong command line, unlike a
  // failed write.
  EXPECT_EQ(sleeves.wait_exit(), 2);
  EXPECT_EQ(t.read("err"), "floppyjacket: will not write a sleeve to a terminal; use -o FILE, -o - or -p N\n"
                           "Usage: floppyjacket [-s 3|5] [-t TITLE] [-o FILE | -p 1|2|3] DISK...\n"
                           "Try 'floppyjacket --help'.\n");
  std::string screen = sleeves.capture();
  EXPECT_EQ(screen.find("Files on this disk"), std::string::npos) << screen;
}

}  // namespace
