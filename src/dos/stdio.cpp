// Output streams in text mode: every LF leaves as CR LF (fput_bytes writes
// bytes as they are), nothing else is changed and nothing is added at the close. A
// stream remembers any failed write so that fclose can report it; a disk
// file takes the place of the old one only when all of it was written.
#include "dos/stdio.h"

#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <strings.h>
#include <vector>

#include "platform/drive/drive.h"
#include "dos/printer.h"
#include "dos/session.h"
#include "platform/process/sighandl.h"

namespace dos {

struct FILE {
  Port port;                      // fd -1 and no file: the NUL device
  std::unique_ptr<NewFile> file;  // a disk file
  bool failed = false;
  int error = 0;          // errno of the first failed write
  uint64_t delivered = 0;  // bytes written to the file
  size_t used = 0;
  char buffer[8192];
  FILE* next = nullptr;  // the list of open streams, for fcloseall
};

namespace {

FILE* open_streams = nullptr;

void fail(FILE* f, int error) {
  if (!f->failed) f->error = error != 0 ? error : EIO;
  f->failed = true;
}

// A host file open for writing, written in place and put there by closing
// it: a device, a pipe, the standard output.
class DirectFile final : public NewFile {
 public:
  explicit DirectFile(int fd) : fd_(fd) {}
  ~DirectFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const override { return fd_; }
  bool commit() override {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 || errno == EINTR;
  }

 private:
  int fd_;
};

FILE* new_stream(Port port, std::unique_ptr<NewFile> file) {
  FILE* f = new FILE;
  f->port = std::move(port);
  f->file = std::move(file);
  f->next = open_streams;
  open_streams = f;
  return f;
}

// Takes the stream out of the list of open ones.
void take_out(FILE* f) {
  for (FILE** p = &open_streams; *p; p = &(*p)->next)
    if (*p == f) {
      *p = f->next;
      break;
    }
}

// Delivers n bytes at p; after a failure they are dropped.
void deliver(FILE* f, const char* p, size_t left) {
  if (f->failed || left == 0) return;
  if (!f->file) {
    errno = 0;
    if (f->port.fd >= 0 && !write_port(f->port, p, left)) fail(f, errno);
    return;
  }
  uint64_t at = f->delivered;
  size_t all = left;
  while (left > 0) {
    ssize_t n = ::write(f->file->fd(), p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fail(f, n < 0 ? errno : EIO);
      return;
    }
    p += n;
    left -= static_cast<size_t>(n);
    f->delivered += static_cast<uint64_t>(n);
  }
  f->file->written(at, all);
}

// Delivers the buffer.
void flush(FILE* f) {
  size_t used = f->used;
  f->used = 0;
  deliver(f, f->buffer, used);
}

// Bytes into the buffer; a block that would fill it goes out as it is, in
// one write, after what the buffer held.
void put_bytes(FILE* f, const char* p, size_t n) {
  if (f->used + n > sizeof f->buffer && n >= sizeof f->buffer) {
    flush(f);
    deliver(f, p, n);
    return;
  }
  while (n > 0) {
    if (f->used == sizeof f->buffer) flush(f);
    size_t k = sizeof f->buffer - f->used;
    if (k > n) k = n;
    std::memcpy(f->buffer + f->used, p, k);
    f->used += k;
    p += k;
    n -= k;
  }
}

// Copies the first n bytes of the file in to out within the kernel:
// copy_file_range between files, else sendfile (also to a pipe, a
// terminal or a device). Returns how far it got; where it stopped short,
// the file ended, neither call can copy between the two, or one failed,
// and copy_through, going on from there, says which.
uint64_t copy_in_kernel(int in, int out, uint64_t n) {
  constexpr size_t kMost = size_t{1} << 30;  // a call's bytes, whatever the system's own limit
  loff_t at = 0;
  bool range = true;
  while (uint64_t(at) < n) {
    size_t want = n - uint64_t(at) < kMost ? size_t(n - uint64_t(at)) : kMost;
    ssize_t r = range ? ::copy_file_range(in, &at, out, nullptr, want, 0) : ::sendfile(out, in, &at, want);
    if (r > 0 || (r < 0 && errno == EINTR)) continue;
    if (!range) break;
    range = false;
  }
  return uint64_t(at);
}

// The rest of fput_file's copy, from `at`, through a block of memory, so
// that a failure is told apart: the file's read (*unread) or the stream's
// write.
bool copy_through(FILE* f, int in, uint64_t at, uint64_t n, int* unread) {
  if (at >= n) return !f->failed;
  constexpr size_t kBlock = size_t{1} << 18;
  std::unique_ptr<char[]> block(new char[kBlock]);
  while (at < n && !f->failed) {
    ssize_t r = ::pread(in, block.get(), n - at < kBlock ? size_t(n - at) : kBlock, off_t(at));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      *unread = r < 0 ? errno : -1;
      return false;
    }
    deliver(f, block.get(), size_t(r));
    at += uint64_t(r);
  }
  return !f->failed;
}

// Puts text through the translation; returns its length.
int put_text(FILE* f, const char* text, size_t n) {
  const char* p = text;
  const char* end = text + n;
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (lf == nullptr) lf = end;
    put_bytes(f, p, static_cast<size_t>(lf - p));
    if (lf < end) put_bytes(f, "\r\n", 2);
    p = lf + 1;
  }
  return static_cast<int>(n);
}

// The device a typed name stands for, as DOS reads it: PRN (LPT1),
// LPT1..LPT3 or NUL, in any case, with or without a colon after it or an
// extension ("LPT1:", "PRN.TXT", "nul.prn"). 1 to 3 a port, 0 NUL, -1 none.
int device_number(const char* name) {
  std::string_view s(name);
  if (!s.empty() && s.back() == ':') s.remove_suffix(1);
  s = s.substr(0, s.find('.'));
  if (s.size() == 3 && strncasecmp(s.data(), "PRN", 3) == 0) return 1;
  if (s.size() == 3 && strncasecmp(s.data(), "NUL", 3) == 0) return 0;
  if (s.size() == 4 && strncasecmp(s.data(), "LPT", 3) == 0 && s[3] >= '1' && s[3] <= '3') return s[3] - '0';
  return -1;
}

}  // namespace

void start_streams() { std::signal(SIGPIPE, SIG_IGN); }

FILE* fopen(const char* name, const char* mode) {
  show_screen();  // opening, writing and closing may block
  if (name == nullptr || mode == nullptr || std::strcmp(mode, "w") != 0) return nullptr;
  Port port;
  std::unique_ptr<NewFile> file;
  int device = device_number(name);
  if (device > 0) {
    if (!open_port(device, port)) return nullptr;
  } else if (device < 0) {
    FatalSignalsHeld held;  // till its temporary file is registered
    file = create_dos_file(name);
    if (!file) return nullptr;
    return open_stream(std::move(file), name);
  }
  return new_stream(std::move(port), nullptr);
}

FILE* open_stream(int fd) {
  if (fd < 0) return nullptr;
  return new_stream(Port{}, std::make_unique<DirectFile>(fd));
}

FILE* open_stream(std::unique_ptr<NewFile> file, const std::string& shown) {
  if (!file) return nullptr;
  if (const char* why = file->in_place()) {
    std::string note = "floppyjacket: " + shown + ": written over in place: " + why + "\n";
    tell_after_screen(note);
  }
  return new_stream(Port{}, std::move(file));
}

bool fmark(FILE* f, uint64_t& at) {
  if (f == nullptr || f->failed || !f->file || !f->file->takes_back()) return false;
  at = f->delivered + f->used;
  return true;
}

void ftake_back(FILE* f, uint64_t at) {
  if (f == nullptr) return;
  flush(f);
  if (f->failed) return;
  int fd = f->file->fd();
  if (::ftruncate(fd, static_cast<off_t>(at)) != 0 || ::lseek(fd, static_cast<off_t>(at), SEEK_SET) < 0) {
    fail(f, errno);
    return;
  }
  f->delivered = at;
}

int fflush(FILE* f) {
  if (f == nullptr) return -1;
  flush(f);
  return f->failed ? -1 : 0;
}

bool fput_bytes(FILE* f, const void* p, size_t n) {
  if (f == nullptr) return false;
  put_bytes(f, static_cast<const char*>(p), n);
  return !f->failed;
}

bool fput_file(FILE* f, int fd, uint64_t n, int* unread) {
  *unread = 0;
  if (f == nullptr) return false;
  flush(f);
  if (f->failed) return false;
  uint64_t at = 0;
  if (f->file) {
    // What the kernel copied counts as delivered, as a write's bytes do.
    at = copy_in_kernel(fd, f->file->fd(), n);
    f->file->written(f->delivered, at);
    f->delivered += at;
  }
  return copy_through(f, fd, at, n, unread);
}

int ferror(FILE* f) { return f == nullptr ? EBADF : f->failed ? f->error : 0; }

void fdiscard(FILE* f) {
  if (f == nullptr) return;
  take_out(f);
  if (!f->file) close_port(f->port);
  f->file.reset();  // the temporary file goes with it
  delete f;
}

int fprintf(FILE* f, const char* format, ...) {
  if (f == nullptr) return -1;
  // The sleeves' fixed texts and "%s" items skip the formatter.
  if (std::strchr(format, '%') == nullptr) return put_text(f, format, std::strlen(format));
  va_list ap;
  if (std::strcmp(format, "%s") == 0) {
    va_start(ap, format);
    const char* text = va_arg(ap, const char*);
    va_end(ap);
    return put_text(f, text, std::strlen(text));
  }
  char local[1024];
  va_start(ap, format);
  int n = std::vsnprintf(local, sizeof local, format, ap);
  va_end(ap);
  if (n < 0) return n;
  const char* text = local;
  std::vector<char> big;
  if (static_cast<size_t>(n) >= sizeof local) {
    big.resize(static_cast<size_t>(n) + 1);
    va_start(ap, format);
    std::vsnprintf(big.data(), big.size(), format, ap);
    va_end(ap);
    text = big.data();
  }
  return put_text(f, text, static_cast<size_t>(n));
}

int fclose(FILE* f) {
  show_screen();  // the printer may keep us waiting
  if (f == nullptr) return -1;
  take_out(f);
  flush(f);
  bool ok = !f->failed;
  int error = f->error;
  if (f->file) {
    // Else the old file stays as it was.
    if (ok && !f->file->commit()) ok = false, error = errno;
  } else if (!close_port(f->port)) {
    if (ok) error = EIO;  // the device or command did not take it all
    ok = false;
  }
  f->file.reset();
  delete f;
  if (ok) return 0;
  errno = error != 0 ? error : EIO;
  return -1;
}

int fcloseall() {
  int closed = 0;
  bool failed = false;
  while (open_streams != nullptr) {
    if (fclose(open_streams) != 0) failed = true;
    ++closed;
  }
  return failed ? -1 : closed;
}

}  // namespace dos
