// The command line's host services: an output opened by host path, a disk
// put in a drive by its path (or the reason it holds none), and host names
// fit for a message.
#include "dos/host_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/drive/drive.h"
#include "platform/drive/host_file.h"
#include "platform/process/sighandl.h"

namespace dos {

namespace {

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// One of our own descriptors by name ("/dev/stdout", "/dev/fd/N",
// "/proc/self/fd/N"): the number, else -1.
int fd_named(const std::string& path) {
  if (path == "/dev/stdin") return 0;
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    size_t n = std::strlen(prefix);
    if (path.compare(0, n, prefix) != 0 || path.size() == n || path.size() > n + 6) continue;
    if (path.find_first_not_of("0123456789", n) != std::string::npos) continue;
    return std::atoi(path.c_str() + n);
  }
  return -1;
}

// A device, fifo or socket, written as it is: one of our own descriptors
// when it is one (a socket cannot be opened by name), else opened without
// blocking, so that a fifo nobody reads fails at once.
int open_direct(const char* path, const struct stat& st) {
  int n = -1;
  struct stat own;
  for (int fd = 0; n < 0 && fd <= 2; ++fd) {
    int mode = ::fcntl(fd, F_GETFL);
    bool writable = mode >= 0 && (mode & O_ACCMODE) != O_RDONLY;  // not standard input's /dev/null
    if (writable && ::fstat(fd, &own) == 0 && same_file(own, st)) n = fd;
  }
  if (n >= 0) return ::fcntl(n, F_DUPFD_CLOEXEC, 0);
  int fd;
  do fd = ::open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

FILE* refuse(std::string* why, int* status, const std::string& text, int code, int error) {
  if (why) *why = text;
  if (status) *status = code;
  errno = error;
  return nullptr;
}


// True when st is one of the run's disks, by device and inode.
bool one_of(const struct stat& st, const std::vector<const char*>& disks) {
  for (const char* disk : disks) {
    struct stat d;
    if (::stat(disk, &d) == 0 && same_file(d, st)) return true;
  }
  return false;
}

}  // namespace

FILE* open_output(const char* path, const std::vector<const char*>& disks, std::string* why, int* status) {
  std::string shown = quoted_name(path);
  // Our own descriptors are written as they are, as the shell opened them,
  // unless one of the disks is open there.
  int own = std::strcmp(path, "-") == 0 ? 1 : fd_named(path);
  if (own >= 0) {
    struct stat st;
    if (::fstat(own, &st) == 0 && one_of(st, disks))
      return refuse(why, status, shown + ": is one of the disks; not overwritten", 2, EEXIST);
    FILE* f = open_stream(::fcntl(own, F_DUPFD_CLOEXEC, 0));
    return f ? f : refuse(why, status, "cannot open " + shown + ": " + std::strerror(errno), 1, errno);
  }
  struct stat link, st;
  if (::lstat(path, &link) == 0) {
    bool is_link = S_ISLNK(link.st_mode);
    if (::stat(path, &st) != 0) st = link;  // a dangling link is refused as a link
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
      int fd = open_direct(path, st);
      if (fd < 0) return refuse(why, status, "cannot open " + shown + ": " + std::strerror(errno), 1, errno);
      return open_stream(fd);
    }
    if (S_ISBLK(st.st_mode)) return refuse(why, status, shown + ": is a block device; not overwritten", 2, EEXIST);
    if (S_ISREG(st.st_mode) && is_disk_image(path))
      return refuse(why, status, shown + ": is a disk image; not overwritten", 2, EEXIST);
    if (one_of(st, disks)) return refuse(why, status, shown + ": is one of the disks; not overwritten", 2, EEXIST);
    if (is_link) return refuse(why, status, shown + ": is a symbolic link; not written", 1, ELOOP);
    if (S_ISDIR(st.st_mode)) return refuse(why, status, shown + ": is a directory; not written", 1, EISDIR);
  } else if (errno != ENOENT) {
    return refuse(why, status, "cannot open " + shown + ": " + std::strerror(errno), 1, errno);
  }

  // A regular file, or none yet: made beside its old self and put in place.
  std::string p = path;
  size_t slash = p.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
  std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return refuse(why, status, "cannot open " + shown + ": " + std::strerror(errno), 1, errno);
  NotWritten reason;
  FatalSignalsHeld held;  // till its temporary file is registered
  std::unique_ptr<NewFile> file = create_host_file(dfd, name, &reason);
  int error = errno;
  ::close(dfd);
  if (!file) {
    return refuse(why, status,
                  reason.by_file ? shown + ": " + reason.text + "; not written" : "cannot open " + shown + ": " + reason.text,
                  1, error);
  }
  return open_stream(std::move(file), shown);
}

FILE* fopen_host(const char* path) { return open_output(path, {}, nullptr, nullptr); }

std::string quoted_name(const std::string& name) {
  bool plain = true;
  for (unsigned char c : name) plain = plain && c >= 0x20 && c != 0x7F;
  if (plain) return name;
  std::string out = "$'";
  for (unsigned char c : name) {
    const char* esc = c == '\n' ? "\\n" : c == '\t' ? "\\t" : c == '\r' ? "\\r" : c == '\a' ? "\\a" : c == '\b' ? "\\b"
                      : c == '\f' ? "\\f" : c == '\v' ? "\\v" : c == 0x1B ? "\\e" : c == '\'' ? "\\'"
                      : c == '\\' ? "\\\\" : nullptr;
    if (esc) {
      out += esc;
    } else if (c < 0x20 || c == 0x7F) {
      char oct[5];
      std::snprintf(oct, sizeof oct, "\\%03o", c);
      out += oct;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "'";
}

bool stdout_is_terminal() { return ::isatty(1) == 1; }

bool is_host_directory(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_block_device(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISBLK(st.st_mode);
}

bool mount_named(int drive, const char* path, NoDisk* why) {
  std::unique_ptr<Volume> d = open_drive(path, why);
  if (!d) return false;
  mount(drive, std::move(d));
  return true;
}

bool mount_read(int drive, image::Raw disk, NoDisk* why) {
  std::unique_ptr<Volume> d = open_read_disk(std::move(disk), why);
  if (!d) return false;
  mount(drive, std::move(d));
  return true;
}

std::string host_base_name(const char* path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  std::string base = p.substr(p.find_last_of('/') == std::string::npos ? 0 : p.find_last_of('/') + 1);
  if (base.empty() || base == "." || base == "..") {
    char* real = ::realpath(path, nullptr);
    if (!real) return "";
    std::string r = real;
    std::free(real);
    base = r.substr(r.find_last_of('/') + 1);
  }
  return base;
}

}  // namespace dos
