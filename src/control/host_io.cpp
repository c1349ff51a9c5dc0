// The command line's host services: an output opened by host path, a disk
// put in a drive by its path, and the reason a path holds no disk.
#include "control/host_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/drive/drive.h"

namespace dos {

namespace {

// The output's descriptor as a new file: it is written in place (it may be
// the standard output or a device), and put in place by closing it.
class OutputFile final : public NewFile {
 public:
  explicit OutputFile(int fd) : fd_(fd) {}
  ~OutputFile() override {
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

// A drive whose every new file is the one descriptor: so the output goes
// through fopen's own stream, translation and failure checks.
class OutputDrive final : public Drive {
 public:
  explicit OutputDrive(int fd) : fd_(fd) {}
  bool list(const DirPath& dir, std::vector<DirEntry>& out) override {
    out.clear();
    return dir.empty();
  }
  bool free_space(dfree&) override { return false; }
  std::unique_ptr<NewFile> create_file(const DirPath&, const char*) override {
    int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    return fd < 0 ? nullptr : std::make_unique<OutputFile>(fd);
  }

 private:
  int fd_;
};

}  // namespace

FILE* fopen_host(const char* path) {
  int fd = std::strcmp(path, "-") == 0 ? ::fcntl(1, F_DUPFD_CLOEXEC, 0)
                                       : ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  unmount_all();
  mount(0, std::make_unique<OutputDrive>(fd));
  FILE* f = fopen("A:\\OUT", "w");
  int saved = errno;
  unmount_all();
  ::close(fd);
  errno = saved;
  return f;
}

bool stdout_is_terminal() { return ::isatty(1) == 1; }

bool is_host_directory(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

bool write_all(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

}  // namespace

bool write_host_file(const char* path, const uint8_t* data, size_t n) {
  if (std::strcmp(path, "-") == 0) return write_all(1, data, n);
  // A device or a pipe is written where it is; nothing can stand in for it.
  struct stat st;
  if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
    int fd = ::open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    bool ok = write_all(fd, data, n);
    int saved = errno;
    ok = ::close(fd) == 0 && ok;
    errno = ok ? 0 : saved;
    return ok;
  }
  std::string temp = std::string(path) + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  bool ok = write_all(fd, data, n) && ::fsync(fd) == 0;
  int saved = errno;
  if (::close(fd) != 0 && ok) ok = false, saved = errno;
  if (ok && ::rename(temp.c_str(), path) == 0) return true;
  if (ok) saved = errno;
  ::unlink(temp.c_str());
  errno = saved;
  return false;
}

bool mount_named(int drive, const char* path) {
  ::setenv(drive_variable(drive).c_str(), path, 1);
  mount_from_environment();
  return drive_at(drive) != nullptr;
}

std::string why_no_disk(const char* path) {
  struct stat st;
  if (::stat(path, &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "cannot read the directory";
  int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  return "not a FAT disk";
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
