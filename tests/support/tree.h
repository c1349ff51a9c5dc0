// Real directory trees for tests, in a fresh temporary directory that goes
// away with the object (also the tests' scratch directory). Times are local
// times of the zone the test set.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "dates.h"
#include "files.h"

namespace fjtest {

class Tree {
 public:
  Tree() {
    const char* tmp = std::getenv("TMPDIR");
    std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/fjtree.XXXXXX";
    if (!::mkdtemp(t.data())) throw std::runtime_error("mkdtemp");
    root_ = t;
  }
  ~Tree() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  const std::string& root() const { return root_; }
  std::string path(const std::string& rel) const { return root_ + "/" + rel; }
  const std::string& path() const { return root_; }
  std::string operator/(const std::string& rel) const { return path(rel); }

  void dir(const std::string& rel) const { std::filesystem::create_directories(path(rel)); }

  // A file of size bytes (sparse), modified at the given local time.
  void file(const std::string& rel, off_t size = 0, const char* when = "1991-04-09 12:00:00") const {
    auto p = std::filesystem::path(path(rel));
    std::filesystem::create_directories(p.parent_path());
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::ftruncate(fd, size) != 0) throw std::runtime_error("file " + rel);
    ::close(fd);
    touch(rel, local_time(when));
  }

  void touch(const std::string& rel, time_t t) const {
    struct timespec ts[2] = {{t, 0}, {t, 0}};
    if (::utimensat(AT_FDCWD, path(rel).c_str(), ts, AT_SYMLINK_NOFOLLOW) != 0)
      throw std::runtime_error("touch " + rel);
  }

  std::string read(const std::string& rel) const { return read_file(path(rel)); }

 private:
  std::string root_;
};

}  // namespace fjtest
