// The command line's host services: an output opened by host path, a disk
// put in a drive by its path, or the reason it holds none.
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

bool mount_named(int drive, const char* path, std::string* why) {
  std::unique_ptr<Drive> d = open_drive(path, why);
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
