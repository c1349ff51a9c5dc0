// The command line's output through the real program: it never destroys a
// disk or an old file, it writes as the system's permissions allow (run as
// other users with setpriv), its temporary file and its printer command go
// with the program on a signal, and its statuses and messages tell the truth.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/fat_images.h"
#include "support/files.h"
#include "support/procs.h"
#include "support/run.h"

namespace {

using fjtest::Result;
using fjtest::Tree;

Result batch(const std::vector<std::string>& args, const std::string& cwd = "",
             std::map<std::string, std::string> env = {}) {
  fjtest::Command c;
  c.argv = {FJ_BINARY};
  c.argv.insert(c.argv.end(), args.begin(), args.end());
  env["TZ"] = "UTC";
  c.env = env;
  c.unset_prefixes = {"FLOPPYJACKET_"};
  c.cwd = cwd;
  return fjtest::run(c);
}

// The hidden temporary files left in a directory.
std::vector<std::string> leftovers(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::string n = e.path().filename();
    if (n.rfind(".floppyjacket", 0) == 0) out.push_back(n);
  }
  return out;
}

// Bytes that are a sleeve: its bold title is there.
bool is_sleeve(const std::string& bytes) { return bytes.find("\x1b(s3B") != std::string::npos; }

struct stat stat_of(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st;
}

TEST(Output, NeverDestroysADiskOrAnOldFile) {
  Tree t;
  std::string a1 = fjtest::sample_image(t, "mformat -C -f 1440 -i %s ::", "a1.img");
  std::string a2 = fjtest::sample_image(t, "mformat -C -f 720 -i %s ::", "a2.img");
  fjtest::run("gzip -k " + fjtest::q(a2));
  std::string image1 = t.read("a1.img"), image2 = t.read("a2.img");
  t.dir("dir");
  fjtest::write_file(t / "junk.bin", std::string(3000, 'j'));  // one of the disks, though not a disk
  ASSERT_EQ(::symlink("keep.prn", (t / "link.prn").c_str()), 0);
  ASSERT_EQ(::symlink("a1.img", (t / "a1.lnk").c_str()), 0);
  ::mkfifo((t / "fifo").c_str(), 0644);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
    std::string keep_after;  // what keep.prn holds after the run
  } cases[] = {
      // -o naming the run's own disk, by its name or through a link; a disk
      // image given as -o (the "-" forgotten); a compressed one; a directory.
      {{"-o", "a1.img", "a1.img"}, 2, "floppyjacket: a1.img: is a disk image; not overwritten\n", "old\n"},
      {{"-o", "a1.img", "a2.img"}, 2, "floppyjacket: a1.img: is a disk image; not overwritten\n", "old\n"},
      {{"-o", "a2.img.gz", "a1.img"}, 2, "floppyjacket: a2.img.gz: is a disk image; not overwritten\n", "old\n"},
      {{"-o", "junk.bin", "a1.img", "junk.bin"}, 2, "floppyjacket: junk.bin: is one of the disks; not overwritten\n", "old\n"},
      {{"-o", "a1.lnk", "a2.img"}, 2, "floppyjacket: a1.lnk: is a disk image; not overwritten\n", "old\n"},
      {{"-o", "link.prn", "a2.img"}, 1, "floppyjacket: link.prn: is a symbolic link; not written\n", "old\n"},
      {{"-o", "dir", "a2.img"}, 1, "floppyjacket: dir: is a directory; not written\n", "old\n"},
      // A run that makes no sleeve leaves the old file, or no file.
      {{"-o", "keep.prn", "typo.img"}, 1, "floppyjacket: typo.img: No such file or directory\n", "old\n"},
      {{"-o", "new.prn", "typo.img"}, 1, "floppyjacket: typo.img: No such file or directory\n", "old\n"},
      // A fifo nobody reads fails at once.
      {{"-o", "fifo", "a1.img"}, 1, "floppyjacket: cannot open fifo: No such device or address\n", "old\n"},
      // The old file is replaced once the sleeves are complete.
      {{"-o", "keep.prn", "a1.img", "typo.img"}, 1, "floppyjacket: typo.img: No such file or directory\n", ""},
  };
  for (const Case& c : cases) {
    fjtest::write_file(t / "keep.prn", "old\n");
    Result r = batch(c.args, t.path());
    EXPECT_EQ(r.status, c.status) << c.args[1];
    EXPECT_EQ(r.err, c.err) << c.args[1];
    EXPECT_TRUE(t.read("a1.img") == image1 && t.read("a2.img") == image2) << c.args[1];
    EXPECT_EQ(t.read("junk.bin"), std::string(3000, 'j'));
    if (!c.keep_after.empty()) EXPECT_EQ(t.read("keep.prn"), c.keep_after) << c.args[1];
    else EXPECT_TRUE(is_sleeve(t.read("keep.prn"))) << c.args[1];
    EXPECT_FALSE(fjtest::exists(t / "new.prn"));
    EXPECT_TRUE(leftovers(t.path()).empty()) << c.args[1];
  }
  EXPECT_TRUE(std::filesystem::is_symlink(t / "link.prn"));

  // Devices and links to them are written directly.
  Result direct = batch({"-o", "/dev/stdout", "a1.img"}, t.path());
  EXPECT_EQ(direct.status, 0) << direct.err;
  EXPECT_TRUE(is_sleeve(direct.out));
  Result fd = batch({"-o", "/dev/fd/2", "a1.img"}, t.path());
  EXPECT_EQ(fd.status, 0);
  EXPECT_EQ(fd.err, direct.out);
  // The same device open for reading only (standard input) is opened anew.
  Result null_in = fjtest::shell("cd " + fjtest::q(t.path()) + " && " + FJ_BINARY + " -o /dev/null a1.img </dev/null");
  EXPECT_EQ(null_in.status, 0) << null_in.err;
  // A socket cannot be opened by name: /dev/stdout is our own descriptor.
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(sv[1], 1);
    ::close(sv[0]), ::close(sv[1]);
    ::execl(FJ_BINARY, FJ_BINARY, "-o", "/dev/stdout", a1.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(sv[1]);
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = ::read(sv[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  ::close(sv[0]);
  int ws;
  ::waitpid(pid, &ws, 0);
  EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0);
  EXPECT_EQ(got, direct.out);
}

// The binary run as user 1001 (primary group 1001, supplementary group
// 2000), setpriv doing what a login would.
Result as_user(const std::vector<std::string>& args, const std::string& cwd) {
  fjtest::Command c;
  c.argv = {"setpriv", "--reuid=1001", "--regid=1001", "--groups=2000", FJ_BINARY};
  c.argv.insert(c.argv.end(), args.begin(), args.end());
  c.env = {{"TZ", "UTC"}};
  c.unset_prefixes = {"FLOPPYJACKET_"};
  c.cwd = cwd;
  return fjtest::run(c);
}

// Any file in a format the recogniser knows is a disk, whatever it holds
// (ImageDisk, compressed, no FAT on it), and the run's disk is found by its
// device and inode whatever name the output has: each refused with status
// 2, the disk as it was.
TEST(Output, NoOutputOntoADiskByAnyName) {
  Tree t;
  std::string a = fjtest::sample_image(t, "mformat -C -f 1440 -i %s ::", "a.img");
  fjtest::run("gzip -k " + fjtest::q(a));
  fjtest::save(t / "zeros.img", std::vector<uint8_t>(368640, 0));
  fjtest::run("dsktrans -itype raw -otype imd -format ibm360 " + fjtest::q(t / "zeros.img") + " " +
              fjtest::q(t / "zeros.imd") + " >/dev/null 2>&1");
  fjtest::run("xz -k " + fjtest::q(t / "zeros.img"));
  const std::string bin = FJ_BINARY;
  struct Case {
    std::string line;  // in the tree, through the shell
    std::string disk;  // what must stay as it was
    std::string err;
  } cases[] = {
      {bin + " -o zeros.imd a.img", "zeros.imd", "floppyjacket: zeros.imd: is a disk image; not overwritten\n"},
      {bin + " --raw=zeros.imd a.img", "zeros.imd", "floppyjacket: zeros.imd: is a disk image; not overwritten\n"},
      {bin + " -o zeros.img.xz a.img", "zeros.img.xz", "floppyjacket: zeros.img.xz: is a disk image; not overwritten\n"},
      {bin + " --raw=/dev/fd/3 a.img.gz 3<>a.img.gz", "a.img.gz",
       "floppyjacket: /dev/fd/3: is one of the disks; not overwritten\n"},
      {bin + " --raw=- a.img.gz 1<>a.img.gz", "a.img.gz", "floppyjacket: -: is one of the disks; not overwritten\n"},
      {bin + " --list=csv -o - a.img.gz 1<>a.img.gz", "a.img.gz",
       "floppyjacket: -: is one of the disks; not overwritten\n"},
      {bin + " -o /dev/fd/3 a.img.gz 3<>a.img.gz", "a.img.gz",
       "floppyjacket: /dev/fd/3: is one of the disks; not overwritten\n"},
      {bin + " -o /proc/self/fd/3 a.img 3<>a.img", "a.img",
       "floppyjacket: /proc/self/fd/3: is one of the disks; not overwritten\n"},
  };
  for (const Case& c : cases) {
    std::string before = t.read(c.disk);
    Result r = fjtest::shell("cd " + fjtest::q(t.path()) + " && " + c.line);
    EXPECT_EQ(r.status, 2) << c.line;
    EXPECT_EQ(r.err, c.err) << c.line;
    EXPECT_TRUE(t.read(c.disk) == before) << c.line;
  }
}

TEST(Output, PermissionsAsTheSystemDecidesThem) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as other users";
  Tree t;
  ASSERT_EQ(::chmod(t.path().c_str(), 0755), 0);
  std::string img = fjtest::sample_image(t);
  ::chmod(img.c_str(), 0644);
  enum Outcome { replaced, in_place, refused };
  struct Case {
    const char* name;
    mode_t dir_mode;
    uid_t dir_owner;
    uid_t owner;  // of the old file; 0: no old file
    gid_t group;
    mode_t mode;
    bool linked;  // a second hard link to it
    Outcome outcome;
    std::string note;  // in the line on standard error
  } cases[] = {
      {"own file", 0755, 1001, 1001, 1001, 0644, false, replaced, ""},
      {"own file, supplementary group", 0755, 1001, 1001, 2000, 0640, false, replaced, ""},
      {"new file", 0755, 1001, 0, 0, 0, false, replaced, ""},
      // Writable through the supplementary group: the shell may write it.
      {"group-writable, another's", 0777, 0, 1002, 2000, 0664, false, in_place, "would not keep its owner"},
      // The group's bits rule a member, though the others may write.
      {"0606 for a member", 0777, 0, 1002, 2000, 0606, false, refused, "is read-only"},
      {"another's in a sticky directory", 01777, 0, 1002, 1002, 0666, false, in_place, "would not keep its owner"},
      {"own file, directory not writable", 0755, 0, 1001, 1001, 0644, false, in_place, "directory may not be written"},
      {"own file, group not ours", 0755, 1001, 1001, 3000, 0664, false, in_place, "would not keep its group"},
      {"own file with a second link", 0755, 1001, 1001, 1001, 0644, true, in_place, "other hard links"},
      {"own read-only file", 0755, 1001, 1001, 1001, 0444, false, refused, "is read-only"},
      {"new file, directory not writable", 0755, 0, 0, 0, 0, false, refused, "Permission denied"},
  };
  for (const Case& c : cases) {
    Tree d;
    ASSERT_EQ(::chown(d.path().c_str(), c.dir_owner, c.dir_owner), 0);
    ASSERT_EQ(::chmod(d.path().c_str(), c.dir_mode), 0);
    std::string out = d / "out.prn";
    if (c.owner) {
      fjtest::write_file(out, std::string(9000, 'o'));
      ASSERT_EQ(::chown(out.c_str(), c.owner, c.group), 0);
      ASSERT_EQ(::chmod(out.c_str(), c.mode), 0);
      if (c.linked) {
        ASSERT_EQ(::link(out.c_str(), (d / "other.prn").c_str()), 0);
      }
    }
    struct stat before = stat_of(out);
    Result r = as_user({"-o", out, img}, d.path());
    struct stat after = stat_of(out);
    if (c.outcome == refused) {
      EXPECT_EQ(r.status, 1) << c.name;
      if (c.owner) EXPECT_EQ(d.read("out.prn"), std::string(9000, 'o')) << c.name;
      else EXPECT_FALSE(fjtest::exists(out)) << c.name;
    } else {
      EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
      std::string sleeve = d.read("out.prn");
      EXPECT_TRUE(is_sleeve(sleeve)) << c.name;
      EXPECT_LT(sleeve.size(), 9000u) << c.name;  // cut to its length
      EXPECT_EQ(after.st_ino == before.st_ino, c.outcome == in_place) << c.name;
      if (c.owner) {
        EXPECT_EQ(after.st_uid, c.owner) << c.name;
        EXPECT_EQ(after.st_gid, c.group) << c.name;
        EXPECT_EQ(after.st_mode & 07777, c.mode) << c.name;
      }
      if (c.linked) {
        EXPECT_EQ(d.read("other.prn"), sleeve);
      }
    }
    if (c.note.empty()) EXPECT_EQ(r.err, "") << c.name;
    else EXPECT_NE(r.err.find(c.note), std::string::npos) << c.name << ": " << r.err;
    if (c.outcome == in_place) {
      EXPECT_EQ(r.err.rfind("floppyjacket: " + out + ": written over in place: ", 0), 0u) << r.err;
    }
    EXPECT_TRUE(leftovers(d.path()).empty()) << c.name;
  }

  // Root is refused a read-only file and a link planted in a sticky
  // directory, as the form refuses them.
  Tree s;
  ASSERT_EQ(::chmod(s.path().c_str(), 01777), 0);
  fjtest::write_file(s / "victim", "precious\n");
  ASSERT_EQ(::symlink((s / "victim").c_str(), (s / "out.prn").c_str()), 0);
  ASSERT_EQ(::lchown((s / "out.prn").c_str(), 1002, 1002), 0);
  fjtest::write_file(s / "ro.prn", "mine\n");
  ASSERT_EQ(::chmod((s / "ro.prn").c_str(), 0444), 0);
  EXPECT_EQ(batch({"-o", s / "out.prn", img}).status, 1);
  EXPECT_EQ(batch({"-o", s / "ro.prn", img}).status, 1);
  EXPECT_EQ(s.read("victim"), "precious\n");
  EXPECT_EQ(s.read("ro.prn"), "mine\n");
}

// The form's destination file keeps to the same rule: a file the user may
// write through a supplementary group is written in place, not refused.
TEST(Output, TheFormsFileFollowsTheSameRule) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as other users";
  Tree t, d;
  ASSERT_EQ(::chmod(t.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(d.path().c_str(), 0755), 0);
  std::string img = fjtest::sample_image(t);
  ::chmod(img.c_str(), 0644);
  fjtest::write_file(d / "OUT.PRN", "old\n");
  ASSERT_EQ(::chown((d / "OUT.PRN").c_str(), 1002, 2000), 0);
  ASSERT_EQ(::chmod((d / "OUT.PRN").c_str(), 0664), 0);
  fjtest::Command c;
  c.argv = {"setpriv", "--reuid=1001", "--regid=1001", "--groups=2000", FJ_BINARY};
  c.env = {{"TZ", "UTC"}, {"FLOPPYJACKET_A", img}, {"FLOPPYJACKET_C", d.path()}};
  c.unset_prefixes = {"FLOPPYJACKET_"};
  c.input = "T\na3fC:\\OUT.PRN\nn";
  Result r = fjtest::run(c);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(is_sleeve(d.read("OUT.PRN")));
  EXPECT_NE(r.err.find("written over in place"), std::string::npos) << r.err;
  EXPECT_EQ(stat_of(d / "OUT.PRN").st_uid, 1002u);
}

// Starts the program on many disks into out.prn and sends it sig once its
// temporary file is there; returns that file's name and the exit status.
std::pair<std::string, int> signal_during_write(const Tree& t, const std::string& img, int sig) {
  std::vector<std::string> argv = {FJ_BINARY, "-o", t / "out.prn"};
  for (int i = 0; i < 20000; ++i) argv.push_back(img);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0), ::dup2(null, 1), ::dup2(null, 2);
    ::execv(FJ_BINARY, args.data());
    ::_exit(127);
  }
  std::string temp;
  for (int i = 0; i < 2000 && temp.empty(); ++i) {
    std::vector<std::string> l = leftovers(t.path());
    if (!l.empty()) temp = l[0];
    else std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::kill(pid, sig);
  int ws;
  ::waitpid(pid, &ws, 0);
  return {temp, WIFSIGNALED(ws) ? WTERMSIG(ws) : -1};
}

TEST(Output, TemporaryNamesCannotBeGuessedAndSignalsRemoveThem) {
  Tree t;
  std::string img = fjtest::sample_image(t);
  // Another user's squatting on the names a process id would give.
  Result r = fjtest::shell("cd " + fjtest::q(t.path()) +
                           " && for i in $(seq 1 100); do : >.floppyjacket-$$-$i.tmp; done; exec " FJ_BINARY
                           " -o out.prn disk.img");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(is_sleeve(t.read("out.prn")));
  EXPECT_EQ(leftovers(t.path()).size(), 100u);
  for (const auto& n : leftovers(t.path())) std::filesystem::remove(t / n);
  std::filesystem::remove(t / "out.prn");

  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    auto [temp, died_of] = signal_during_write(t, img, sig);
    EXPECT_TRUE(std::regex_match(temp, std::regex(R"(\.floppyjacket-[0-9a-f]{16}\.tmp)"))) << temp;
    EXPECT_EQ(died_of, sig);
    EXPECT_TRUE(leftovers(t.path()).empty()) << sig;
    EXPECT_FALSE(fjtest::exists(t / "out.prn")) << sig;
  }
}

TEST(Output, NothingOfAPrinterCommandOutlivesTheProgram) {
  Tree t;
  std::string img = fjtest::sample_image(t);
  for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
    // A command that ignores SIGTERM, and a child of it that does too.
    pid_t pid = ::fork();
    if (pid == 0) {
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0), ::dup2(null, 1), ::dup2(null, 2);
      ::setenv("FLOPPYJACKET_LPT1", "|trap '' TERM; cat >/dev/null; sleep 60 & sleep 60", 1);
      ::execl(FJ_BINARY, FJ_BINARY, "-p", "1", img.c_str(), nullptr);
      ::_exit(127);
    }
    pid_t shell = 0;
    for (int i = 0; i < 1000 && (shell = fjtest::child_of(pid)) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_NE(shell, 0);
    // Until the command has taken the sleeve and waits.
    for (int i = 0; i < 1000 && fjtest::alive_in_group(shell).size() < 3; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(fjtest::alive_in_group(shell).size(), 3u);
    ::kill(pid, sig);
    int ws;
    ::waitpid(pid, &ws, 0);
    EXPECT_TRUE(WIFSIGNALED(ws) && WTERMSIG(ws) == sig) << sig;
    EXPECT_TRUE(fjtest::group_gone(shell)) << "signal " << sig;
  }
}

TEST(Output, StatusesAndMessagesTellTheTruth) {
  Tree t;
  std::string img = fjtest::sample_image(t);
  for (const char* line : {FJ_BINARY " --help >/dev/full", FJ_BINARY " --version >&-"}) {
    Result r = fjtest::shell(line);
    EXPECT_EQ(r.status, 1) << line;
    EXPECT_EQ(r.err.rfind("floppyjacket: cannot write to standard output: ", 0), 0u) << r.err;
  }
  Result full = batch({"-o", "/dev/full", img});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "floppyjacket: cannot write to /dev/full: No space left on device\n");

  // A file system that fills up: the old file stays, no temporary is left.
  Tree m;
  if (::mount("tmpfs", m.path().c_str(), "tmpfs", 0, "size=8k") == 0) {
    fjtest::write_file(m / "out.prn", "old\n");
    Result r = batch({"-o", m / "out.prn", img, img, img});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "floppyjacket: cannot write to " + m / "out.prn" + ": No space left on device\n");
    EXPECT_EQ(m.read("out.prn"), "old\n");
    EXPECT_TRUE(leftovers(m.path()).empty());
    ::umount(m.path().c_str());
  }

  // Names that hold control bytes are quoted, so no line can be forged.
  std::string forged = "x\nfloppyjacket: all is well";
  fjtest::write_file(t / forged, "junk");
  Result r = batch({"-o", "/dev/null", forged, "\x1b[2J"}, t.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "floppyjacket: $'x\\nfloppyjacket: all is well': 4 bytes read, but no file system known on it\n"
                   "floppyjacket: $'\\e[2J': No such file or directory\n");

  // A walk that gives up at its depth limit names the disk and the reason.
  int fd = ::open(t.path().c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; i <= 10001 && fd >= 0; ++i) {
    ::mkdirat(fd, i == 0 ? "deep" : "D", 0755);
    int next = ::openat(fd, i == 0 ? "deep" : "D", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
  }
  ::close(fd);
  r = batch({"-o", "/dev/null", "deep"}, t.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "floppyjacket: deep: D is not a directory: nested more than 10000 directories deep\n");

  // A reader that goes away ends the run at the first failed write.
  std::string line = FJ_BINARY " -o -";
  for (int i = 0; i < 100; ++i) line += " " + img;
  line += " " + t / "missing.img";
  r = fjtest::shell("(" + line + "; echo \"status $?\" >&2) | head -c 10 >/dev/null");
  EXPECT_EQ(r.err, "floppyjacket: cannot write to standard output: Broken pipe\nstatus 1\n");
}

}  // namespace
