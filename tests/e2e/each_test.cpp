// --each through the real program on a pseudo-terminal: a drive (an image
// file replaced between the questions, or a loop device) fed disk after
// disk; the questions on the terminal and nothing of them in the output;
// the same disk twice; a drive without a disk; numbered outputs; the end by
// q, end of input or Ctrl-C, with what was done kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/pty.h"
#include "support/fat_images.h"
#include "support/run.h"

namespace {

using fjtest::q;
using fjtest::Result;
using fjtest::Tree;

const char kNext[] = "Insert the next disk and press Enter (q to stop): ";
const char kSame[] = "Same disk as the last one: insert another and press Enter (r to read it again, q to stop): ";
const char kWaiting[] = ": waiting for one (q and Enter to stop)";

// A 720K floppy with its label and one file of its own.
std::string floppy(const Tree& t, const std::string& name, const std::string& label) {
  std::string img = t / name;
  fjtest::run("mformat -C -f 720 -v " + label + " -i " + q(img) + " ::");
  fjtest::run("mcopy -i " + q(img) + " " + q(fjtest::host_file(t, label + ".TXT", 1000, "1995-05-05 05:05:05")) +
              " ::/");
  return img;
}

// Another disk put in the drive: the file at its path replaced at once.
void put_in(const std::string& drive, const std::string& disk) {
  std::filesystem::copy_file(disk, drive + ".new", std::filesystem::copy_options::overwrite_existing);
  std::filesystem::rename(drive + ".new", drive);
}

std::string sha256sum(const std::string& path) { return fjtest::run("sha256sum " + q(path)).substr(0, 64); }

// The sleeves the command line makes of the disks, one run.
std::string sleeves_of(const std::vector<std::string>& disks) {
  fjtest::Command c;
  c.argv = {FJ_BINARY, "-o", "-"};
  c.argv.insert(c.argv.end(), disks.begin(), disks.end());
  c.env = {{"TZ", "UTC"}};
  c.unset_prefixes = {"FLOPPYJACKET_"};
  return fjtest::run(c).out;
}

TEST(Each, AFileReplacedBetweenTheQuestionsIsADiskEachTime) {
  Tree t;
  std::string a = floppy(t, "a.img", "DISKA"), b = floppy(t, "b.img", "DISKB"), c = floppy(t, "c.img", "DISKC");
  std::string drive = t / "drive.img";
  put_in(drive, a);
  fjtest::Pty p({FJ_BINARY, "--each", "--list=disks", "-o", t / "shelf.csv", drive}, t / "out", t / "err");
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(p.wait_for(kNext)) << p.shown();
  put_in(drive, b);
  p.type("\n");
  ASSERT_TRUE(p.wait_for(kNext, 2)) << p.shown();
  // The same disk again: not read again until asked.
  p.type("\n");
  ASSERT_TRUE(p.wait_for(kSame)) << p.shown();
  p.type("r\n");
  ASSERT_TRUE(p.wait_for(kNext, 3)) << p.shown();
  // No disk in the drive: it waits, and reads the one put in.
  fjtest::write_file(drive, "");
  p.type("\n");
  ASSERT_TRUE(p.wait_for(kWaiting)) << p.shown();
  put_in(drive, c);
  ASSERT_TRUE(p.wait_for(kNext, 4)) << p.shown();
  p.type("q\n");
  EXPECT_EQ(p.wait_exit(), 0);
  EXPECT_EQ(p.count(kSame), 1);
  EXPECT_EQ(t.read("out"), "");
  EXPECT_EQ(t.read("err"), "");

  std::string csv = t.read("shelf.csv");
  std::vector<std::string> rows;
  for (size_t at = 0, end; (end = csv.find("\r\n", at)) != std::string::npos; at = end + 2)
    rows.push_back(csv.substr(at, end - at));
  ASSERT_EQ(rows.size(), 5u) << csv;
  // disk,title,label,...,format,geometry,...,sha256,same_as
  struct Want {
    const char* label;
    std::string disk, same_as;
  } want[] = {{"DISKA", a, ""}, {"DISKB", b, ""}, {"DISKB", b, drive + "#2"}, {"DISKC", c, ""}};
  for (int n = 1; n <= 4; ++n) {
    const Want& w = want[n - 1];
    const std::string& r = rows[size_t(n)];
    SCOPED_TRACE(r);
    EXPECT_EQ(r.rfind(drive + "#" + std::to_string(n) + "," + w.label + "," + w.label + ",", 0), 0u);
    EXPECT_NE(r.find(",raw,80x2x9x512,"), std::string::npos);
    ASSERT_GT(r.size(), 65 + w.same_as.size());
    EXPECT_EQ(r.substr(r.size() - 65 - w.same_as.size()), sha256sum(w.disk) + "," + w.same_as);
  }
  // Nothing of the questions went to the output.
  EXPECT_EQ(csv.find("Insert"), std::string::npos);
}

// Each disk's sleeve or raw image in a file of its own, numbered; the
// end of input (Ctrl-D) ends as q does.
TEST(Each, NumberedFilesOneADisk) {
  Tree t;
  std::string a = floppy(t, "a.img", "DISKA"), c = floppy(t, "c.img", "DISKC");
  struct Case {
    std::vector<std::string> options;
    std::string first, second, end;
  } cases[] = {
      {{"--raw=" + (t / "disk%02d.img")}, "disk01.img", "disk02.img", "\x04"},
      {{"-o", t / "sleeve%d.prn"}, "sleeve1.prn", "sleeve2.prn", "q\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.first);
    std::string drive = t / "drive.img";
    put_in(drive, a);
    std::vector<std::string> argv = {FJ_BINARY, "--each"};
    argv.insert(argv.end(), k.options.begin(), k.options.end());
    argv.push_back(drive);
    fjtest::Pty p(argv, t / "out", t / "err");
    ASSERT_TRUE(p.wait_for(kNext)) << p.shown();
    put_in(drive, c);
    p.type("\n");
    ASSERT_TRUE(p.wait_for(kNext, 2)) << p.shown();
    p.type(k.end);
    EXPECT_EQ(p.wait_exit(), 0) << t.read("err");
    EXPECT_EQ(t.read("err"), "");
    bool raw = k.first.find(".img") != std::string::npos;
    EXPECT_TRUE(t.read(k.first) == (raw ? t.read("a.img") : sleeves_of({a})));
    EXPECT_TRUE(t.read(k.second) == (raw ? t.read("c.img") : sleeves_of({c})));
  }
}

// Ctrl-C, here while the drive waits for a disk, ends the run with the
// sleeves done so far in their file, which replaces the old one.
TEST(Each, CtrlCKeepsWhatWasDone) {
  Tree t;
  std::string a = floppy(t, "a.img", "DISKA"), c = floppy(t, "c.img", "DISKC");
  std::string drive = t / "drive.img", all = t / "all.prn";
  fjtest::write_file(all, "old sleeves\n");
  put_in(drive, a);
  fjtest::Pty p({FJ_BINARY, "--each", "-o", all, drive}, t / "out", t / "err");
  ASSERT_TRUE(p.wait_for(kNext)) << p.shown();
  put_in(drive, c);
  p.type("\n");
  ASSERT_TRUE(p.wait_for(kNext, 2)) << p.shown();
  fjtest::write_file(drive, "");
  p.type("\n");
  ASSERT_TRUE(p.wait_for(kWaiting)) << p.shown();
  p.type("\x03");
  EXPECT_EQ(p.wait_exit(), 130);
  EXPECT_NE(p.shown().find("Stopped: 2 disks done."), std::string::npos) << p.shown();
  EXPECT_TRUE(t.read("all.prn") == sleeves_of({a, c}));
  EXPECT_EQ(t.read("err"), "");
  // No hidden file is left beside it.
  for (const auto& e : std::filesystem::directory_iterator(t.path()))
    EXPECT_NE(e.path().filename().string().rfind(".floppyjacket-", 0), 0u) << e.path();
}

// Without a terminal to ask on, --each is refused.
TEST(Each, WithoutATerminalItIsRefused) {
  Tree t;
  std::string a = floppy(t, "a.img", "DISKA");
  Result r = fjtest::shell("setsid -w " + q(FJ_BINARY) + " --each --list=csv " + q(a) + " </dev/null");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "floppyjacket: --each asks for each disk on the terminal, and there is none\n");
  EXPECT_EQ(r.out, "");
}

// A loop device attached to one image, then to another: a real drive, read
// with its progress on the terminal alone.
class LoopDevice {
 public:
  explicit LoopDevice(const std::string& img) {
    Result r = fjtest::shell("losetup -f --show " + q(img));
    if (r.status == 0) name_ = r.out.substr(0, r.out.find('\n'));
    else why_ = r.err;
  }
  ~LoopDevice() {
    if (!name_.empty()) fjtest::shell("losetup -d " + q(name_));
  }
  const std::string& name() const { return name_; }
  const std::string& why() const { return why_; }
  // The drive fed another disk: detached (a drive without a disk), then
  // attached to img.
  bool change(const std::string& img) {
    return fjtest::shell("losetup -d " + q(name_) + " && losetup " + q(name_) + " " + q(img)).status == 0;
  }

 private:
  std::string name_, why_;
};

TEST(Each, ALoopDeviceIsReadWithItsProgressOnTheTerminal) {
  Tree t;
  std::string a = floppy(t, "a.img", "DISKA"), c = floppy(t, "c.img", "DISKC");
  LoopDevice loop(a);
  if (loop.name().empty()) GTEST_SKIP() << "no loop device (losetup: " << loop.why() << ")";
  fjtest::Pty p({FJ_BINARY, "--each", "--list=json", loop.name()}, t / "out", t / "err");
  ASSERT_TRUE(p.wait_for(kNext)) << p.shown();
  EXPECT_NE(p.shown().find("Reading cylinder 79 of 80"), std::string::npos) << p.shown();
  ASSERT_TRUE(loop.change(c));
  p.type("\n");
  ASSERT_TRUE(p.wait_for(kNext, 2)) << p.shown();
  p.type("q\n");
  EXPECT_EQ(p.wait_exit(), 0);
  EXPECT_EQ(t.read("err"), "");
  std::string json = t.read("out");
  EXPECT_EQ(json.find("Reading"), std::string::npos);
  Result r = fjtest::shell("jq -r '[.disk, .title, .format, .geometry, .sha256] | join(\" \")' " + q(t / "out"));
  EXPECT_EQ(r.out, loop.name() + "#1 DISKA device 80x2x9x512 " + sha256sum(a) + "\n" + loop.name() +
                       "#2 DISKC device 80x2x9x512 " + sha256sum(c) + "\n")
      << json;
}

}  // namespace
