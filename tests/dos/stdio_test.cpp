// Output streams: the text-mode translation, the printer ports (file, pipe,
// device), disk files, and every way a write or a close can fail or stall.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dos/dir.h"
#include "platform/drive/drive.h"
#include "dos/stdio.h"
#include "support/files.h"
#include "support/procs.h"
#include "support/tree.h"

namespace {

using fjtest::exists;
using fjtest::read_file;
using fjtest::Tree;
using fjtest::write_file;

// What the stream delivers for what was written: a CR before every LF.
std::string delivered(const std::string& written) {
  std::string out;
  for (char c : written) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

using fjtest::group_gone;

// Writes each piece with its own fprintf("%s") to port LPT1 set to where;
// returns fclose's result.
int write_port(const std::string& where, const std::vector<std::string>& pieces, int port = 1,
               const char* name = nullptr) {
  dos::start_streams();  // as the program does at its start
  std::string var = "FLOPPYJACKET_LPT" + std::to_string(port);
  setenv(var.c_str(), where.c_str(), 1);
  std::string dos_name = name ? name : "LPT" + std::to_string(port);
  dos::FILE* f = dos::fopen(dos_name.c_str(), "w");
  unsetenv(var.c_str());
  EXPECT_NE(f, nullptr) << where;
  if (!f) return -2;
  for (const std::string& p : pieces) dos::fprintf(f, "%s", p.c_str());
  return dos::fclose(f);
}

TEST(Stream, EveryLineFeedGetsACarriageReturnAndNothingElseChanges) {
  std::string high;
  for (int c = 1; c < 256; ++c)
    if (c != '\n') high += static_cast<char>(c);
  struct { std::vector<std::string> written; std::string delivered; } table[] = {
      {{"\n"}, "\r\n"},
      {{"\r\n"}, "\r\r\n"},
      {{"\n\r\r\n"}, "\r\n\r\r\r\n"},
      {{"\n\r\n\r"}, "\r\n\r\r\n\r"},
      {{"\n\r\n"}, "\r\n\r\r\n"},
      {{"\r\n\n"}, "\r\r\n\r\n"},
      {{"A\r", "\nB"}, "A\r\r\nB"},        // a CR ending one write, an LF starting the next
      {{"100% %s %d\x1b" "E"}, "100% %s %d\x1b" "E"},  // through %s, a "%" is just a byte
      {{high}, high},                     // CR, ESC, 128 to 255 pass unchanged
      {{}, ""},                           // nothing written, nothing added at the close
  };
  for (const auto& row : table) {
    Tree dir;
    ASSERT_EQ(write_port(dir / "out", row.written), 0);
    EXPECT_EQ(read_file(dir / "out"), row.delivered);
  }
}

TEST(Stream, LongOutputArrivesWholeAndInOrder) {
  // Longer than the stream's buffer and than one formatted piece.
  std::string line = std::string(70, 'x') + "\n";
  std::string big, want;
  for (int i = 0; i < 3000; ++i) big += std::to_string(i) + line;
  Tree dir;
  ASSERT_EQ(write_port(dir / "out", {big, "tail\n"}), 0);
  EXPECT_EQ(read_file(dir / "out"), delivered(big + "tail\n"));
}

TEST(Stream, PortsToFileAndPipeDeliverTheSameBytes) {
  Tree dir;
  std::string bytes = "\x1b(s16.67H line one\nline two\r\n\x1b" "E";
  write_file(dir / "file", std::string(5000, 'o'));  // an old, longer file
  ASSERT_EQ(write_port(dir / "file", {bytes}), 0);
  ASSERT_EQ(write_port("|cat > '" + dir / "piped" + "'", {bytes}, 2), 0);
  EXPECT_EQ(read_file(dir / "file"), delivered(bytes));
  EXPECT_EQ(read_file(dir / "piped"), read_file(dir / "file"));
}

TEST(Stream, PrnIsLpt1AndNulDiscards) {
  Tree dir;
  ASSERT_EQ(write_port(dir / "prn", {"to prn\n"}, 1, "PRN"), 0);
  EXPECT_EQ(read_file(dir / "prn"), "to prn\r\n");
  ASSERT_EQ(write_port(dir / "lpt3", {"three"}, 3, "lpt3"), 0);
  EXPECT_EQ(read_file(dir / "lpt3"), "three");

  dos::FILE* nul = dos::fopen("NUL", "w");
  ASSERT_NE(nul, nullptr);
  dos::fprintf(nul, "%s", std::string(100000, 'z').c_str());
  EXPECT_EQ(dos::fclose(nul), 0);
}

TEST(Stream, FailedWritesAndFailedCommandsMakeCloseFail) {
  Tree dir;
  std::string big(300000, 'p');  // more than a pipe holds
  struct { std::string where; std::string bytes; } table[] = {
      {"/dev/full", "x"},
      {"|exit 3", "x"},
      {"|cat >/dev/null; kill -TERM $$", "x"},        // killed by a signal
      {"|no-such-printer-command-here 2>/dev/null", "x"},
      {"|head -c 10 >/dev/null", big},  // exits 0 but took only part: a broken pipe
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.where);
    EXPECT_NE(write_port(row.where, {row.bytes}), 0);  // and SIGPIPE did not end us
  }
}

// A file copied into a stream as it lies arrives whole, after what the
// stream held, whatever the stream: a host file (copied within the kernel),
// a pipe read as it fills, a printer port.
TEST(Stream, AFileCopiedAsItLiesArrivesWholeAfterTheText) {
  dos::start_streams();
  Tree dir;
  std::string image(400000, '\0');  // more than a pipe holds, and than a block of the copy
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7 + i / 251);
  write_file(dir / "image", image);
  int in = open((dir / "image").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(in, 0);
  for (const char* to : {"file", "pipe", "port"}) {
    SCOPED_TRACE(to);
    std::string got, path = dir / (std::string("out-") + to);
    std::thread reader;
    dos::FILE* f = nullptr;
    if (to == std::string("file")) {
      f = dos::open_stream(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    } else if (to == std::string("pipe")) {
      int p[2];
      ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
      f = dos::open_stream(p[1]);
      reader = std::thread([&got, fd = p[0]] {
        char buf[65536];
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
        close(fd);
      });
    } else {
      setenv("FLOPPYJACKET_LPT1", path.c_str(), 1);
      f = dos::fopen("LPT1", "w");
      unsetenv("FLOPPYJACKET_LPT1");
    }
    ASSERT_NE(f, nullptr);
    dos::fprintf(f, "head\n");
    int unread = 1;
    EXPECT_TRUE(dos::fput_file(f, in, image.size(), &unread));
    EXPECT_EQ(unread, 0);
    EXPECT_EQ(dos::fclose(f), 0);
    if (reader.joinable()) reader.join();
    else got = read_file(path);
    EXPECT_TRUE(got == "head\r\n" + image) << got.size();
  }
  close(in);
}

// A copy that fails: the output's failure is the stream's; a file that
// ends early or cannot be read says so in unread, and the stream has not
// failed by it.
TEST(Stream, AFileCopyThatFailsSaysWhichSideFailed) {
  Tree dir;
  write_file(dir / "image", std::string(100000, 'i'));
  struct {
    const char* what;
    const char* out;
    int in_flags;
    uint64_t n;
    int unread, stream_error;
  } table[] = {
      {"a full device", "/dev/full", O_RDONLY, 100000, 0, ENOSPC},
      {"a file shorter than asked", "out", O_RDONLY, 100001, -1, 0},
      {"a file that cannot be read", "out", O_WRONLY, 100000, EBADF, 0},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    std::string out = row.out[0] == '/' ? std::string(row.out) : dir / row.out;
    int in = open((dir / "image").c_str(), row.in_flags | O_CLOEXEC);
    dos::FILE* f = dos::open_stream(open(out.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    ASSERT_GE(in, 0);
    ASSERT_NE(f, nullptr);
    int unread = 1;
    EXPECT_FALSE(dos::fput_file(f, in, row.n, &unread));
    EXPECT_EQ(unread, row.unread);
    EXPECT_EQ(dos::ferror(f), row.stream_error);
    dos::fdiscard(f);
    close(in);
  }
}

TEST(Stream, PrinterCommandStartsWithSigpipeAtItsDefault) {
  // yes is ended by SIGPIPE (status 141) only when the signal is not ignored.
  Tree dir;
  std::string status = dir / "status";
  ASSERT_EQ(write_port("|(yes; echo $? > '" + status + "') | head -c 1 >/dev/null", {"x"}), 0);
  EXPECT_EQ(read_file(status), "141\n");
}

TEST(Stream, PortsThatCannotBeOpened) {
  Tree dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  // A named file in a missing directory, a directory, a fifo nobody reads
  // (at once, not blocked), and an empty command.
  for (std::string where : {dir / "missing/out", dir.path(), dir / "fifo", std::string("|"),
                            std::string("| \t ")}) {
    setenv("FLOPPYJACKET_LPT2", where.c_str(), 1);
    EXPECT_EQ(dos::fopen("LPT2", "w"), nullptr) << where;
  }
  unsetenv("FLOPPYJACKET_LPT2");
  EXPECT_FALSE(exists(dir / "missing"));
  // Only mode "w" is offered; closing nothing fails.
  setenv("FLOPPYJACKET_LPT2", (dir / "r").c_str(), 1);
  EXPECT_EQ(dos::fopen("LPT2", "r"), nullptr);
  unsetenv("FLOPPYJACKET_LPT2");
  EXPECT_NE(dos::fclose(nullptr), 0);
}

TEST(Stream, AFifoWithAReaderIsAPort) {
  Tree dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  int reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(write_port(dir / "fifo", {"to the fifo\n"}), 0);
  char buf[64];
  ssize_t n = ::read(reader, buf, sizeof buf);
  ::close(reader);
  EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "to the fifo\r\n");
}

// A printer command that does not end after its input was closed, or stops
// taking bytes, is a failed print; the command and all it started are
// ended, even when it ignores SIGTERM.
TEST(Stream, StuckPrinterCommandsFailAndLeaveNothingRunning) {
  setenv("FLOPPYJACKET_PRINTER_TIMEOUT_MS", "200", 1);
  Tree dir;
  std::string big(300000, 'p');  // more than a pipe holds
  struct { const char* name; std::string command; std::string bytes; } table[] = {
      {"never ends", "sleep 1000", "x"},
      {"ignores SIGTERM", "trap '' TERM; sleep 1000; sleep 1000", "x"},
      {"takes no bytes", "sleep 1000", big},
      {"stops half way", "head -c 1000 >/dev/null; sleep 1000", big},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    std::string pid_file = dir / "pid";
    unlink(pid_file.c_str());
    EXPECT_NE(write_port("|echo $$ > '" + pid_file + "'; " + row.command, {row.bytes}), 0);
    std::string pid = read_file(pid_file);
    ASSERT_FALSE(pid.empty());
    EXPECT_TRUE(group_gone(std::stoi(pid)));
  }
  unsetenv("FLOPPYJACKET_PRINTER_TIMEOUT_MS");
}

// What a printer command writes to its standard error is kept back from the
// screen and told when the program ends (here, with no screen: at once), at
// most 4 KiB of it, and an endless stream of it cannot block the command.
TEST(Stream, PrinterCommandErrorsAreCollected) {
  struct { std::string command; std::string told; } table[] = {
      {"echo out of paper >&2; cat >/dev/null", "out of paper\n"},
      {"cat >/dev/null; printf 'no newline' >&2", "no newline\n"},
      {"cat >/dev/null; head -c 200000 /dev/zero | tr '\\0' e >&2", std::string(4096, 'e') + "\n"},
      {"cat >/dev/null", ""},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.command);
    testing::internal::CaptureStderr();
    int rc = write_port("|" + row.command, {"sleeve\n"});
    std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(told, row.told);
  }
}

// A disk file is written beside its target and takes its place only when
// complete, keeping the old file's permissions; a file that never arrives
// leaves the old one, and nothing else, behind.
class DiskFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dos::unmount_all();
    dos::mount(0, dos::open_host_directory(dir.path().c_str()));
    dos::setdisk(0);
  }
  void TearDown() override { dos::unmount_all(); }
  Tree dir;
};

TEST_F(DiskFile, ReplacesTheOldFileOnlyAtTheClose) {
  write_file(dir / "OLD.PRN", "old sleeve");
  ASSERT_EQ(chmod((dir / "OLD.PRN").c_str(), 0640), 0);
  dos::FILE* f = dos::fopen("A:\\OLD.PRN", "w");
  ASSERT_NE(f, nullptr);
  dos::fprintf(f, "%s", std::string(20000, 'n').c_str());
  EXPECT_EQ(read_file(dir / "OLD.PRN"), "old sleeve");  // still whole while written
  ASSERT_EQ(dos::fclose(f), 0);
  EXPECT_EQ(read_file(dir / "OLD.PRN"), std::string(20000, 'n'));
  struct stat st;
  ASSERT_EQ(stat((dir / "OLD.PRN").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(fjtest::names_in(dir.path()), (std::set<std::string>{"OLD.PRN"}));
}

TEST_F(DiskFile, AFileThatCannotBePutInPlaceLeavesNothing) {
  dos::FILE* f = dos::fopen("NEW.PRN", "w");
  ASSERT_NE(f, nullptr);
  dos::fprintf(f, "sleeve\n");
  ASSERT_EQ(mkdir((dir / "NEW.PRN").c_str(), 0755), 0);  // its place is taken meanwhile
  EXPECT_NE(dos::fclose(f), 0);
  EXPECT_EQ(fjtest::names_in(dir.path()), (std::set<std::string>{"NEW.PRN"}));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "NEW.PRN"));
}

TEST_F(DiskFile, AReadOnlyFileIsNotOpened) {
  write_file(dir / "RO.PRN", "kept");
  ASSERT_EQ(chmod((dir / "RO.PRN").c_str(), 0444), 0);
  EXPECT_EQ(dos::fopen("RO.PRN", "w"), nullptr);
  EXPECT_EQ(read_file(dir / "RO.PRN"), "kept");
  EXPECT_EQ(fjtest::names_in(dir.path()), (std::set<std::string>{"RO.PRN"}));
}

TEST(Stream, DefaultPrinterDeviceIsNeverCreated) {
  // Only meaningful where this machine has no third printer.
  if (exists("/dev/lp2") || exists("/dev/usb/lp2")) GTEST_SKIP();
  unsetenv("FLOPPYJACKET_LPT3");
  EXPECT_EQ(dos::fopen("LPT3", "w"), nullptr);
  EXPECT_FALSE(exists("/dev/lp2"));
  EXPECT_FALSE(exists("/dev/usb/lp2"));
}

TEST(Stream, FcloseallDeliversEveryOpenStream) {
  Tree dir;
  setenv("FLOPPYJACKET_LPT1", (dir / "a").c_str(), 1);
  setenv("FLOPPYJACKET_LPT2", (dir / "b").c_str(), 1);
  dos::FILE* a = dos::fopen("LPT1", "w");
  dos::FILE* b = dos::fopen("LPT2", "w");
  unsetenv("FLOPPYJACKET_LPT1");
  unsetenv("FLOPPYJACKET_LPT2");
  ASSERT_TRUE(a && b);
  dos::fprintf(a, "A\n");
  dos::fprintf(b, "B");
  EXPECT_EQ(dos::fcloseall(), 2);
  EXPECT_EQ(read_file(dir / "a"), "A\r\n");
  EXPECT_EQ(read_file(dir / "b"), "B");
}

}  // namespace
