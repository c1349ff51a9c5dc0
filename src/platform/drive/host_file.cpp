// Host files written safely: replaced whole where the system lets a new file
// take the old one's place unchanged, written in place from memory where it
// does not.
#include "platform/drive/host_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/process/sighandl.h"

namespace dos {

namespace {

// Keeps errno across the calls that clean up after a failure.
struct KeepErrno {
  int saved = errno;
  ~KeepErrno() { errno = saved; }
};

// Every byte on the disk before the old file goes; a file system that cannot
// sync (EINVAL) has nothing to wait for.
bool sync_and_close(int fd) {
  bool ok = ::fsync(fd) == 0 || errno == EINVAL;
  int saved = errno;
  if (::close(fd) != 0 && errno != EINTR) return false;
  if (!ok) errno = saved;
  return ok;
}

// Writes of at least this much are started on their way to the disk at once.
constexpr size_t kWriteBehind = 256 << 10;

// A file written beside its target under a hidden name (drives never list
// names beginning with "."), renamed over the target when complete. The
// hidden file is registered with the signal handlers while it exists, so
// that a signal that ends the program removes it.
class ReplacingFile final : public NewFile {
 public:
  ReplacingFile(int dir_fd, int fd, std::string temp, std::string target, bool over_old)
      : dir_fd_(dir_fd), fd_(fd), temp_(std::move(temp)), target_(std::move(target)), over_old_(over_old),
        registration_(add_temporary_file(dir_fd_, temp_.c_str())) {}
  ~ReplacingFile() override {
    KeepErrno keep;
    if (fd_ >= 0) ::close(fd_);
    if (!placed_) ::unlinkat(dir_fd_, temp_.c_str(), 0);
    drop_temporary_file(registration_);
    ::close(dir_fd_);
  }
  int fd() const override { return fd_; }
  bool takes_back() const override { return true; }
  // A large write (a list's block) goes to the disk while the walk goes
  // on; only the sync at the commit says whether it got there.
  void written(uint64_t at, size_t n) override {
    if (n >= kWriteBehind) ::sync_file_range(fd_, static_cast<off_t>(at), static_cast<off_t>(n), SYNC_FILE_RANGE_WRITE);
  }
  bool commit() override {
    bool ok = sync_and_close(fd_);
    fd_ = -1;
    if (!ok) return false;
    // A new name goes only where nothing appeared meanwhile.
    unsigned flags = over_old_ ? 0 : RENAME_NOREPLACE;
    placed_ = ::renameat2(dir_fd_, temp_.c_str(), dir_fd_, target_.c_str(), flags) == 0;
    if (placed_) {
      drop_temporary_file(registration_);
      registration_ = -1;
    }
    return placed_;
  }

 private:
  int dir_fd_, fd_;
  std::string temp_, target_;
  bool over_old_;
  int registration_;  // the signal handlers' registration of temp_
  bool placed_ = false;
};

// A file kept in memory (an anonymous file) until the commit writes it over
// the old file, opened beforehand, and cuts that to its length.
class InPlaceFile final : public NewFile {
 public:
  InPlaceFile(int target, int memory, const char* why) : target_(target), memory_(memory), why_(why) {}
  ~InPlaceFile() override {
    KeepErrno keep;
    if (target_ >= 0) ::close(target_);
    if (memory_ >= 0) ::close(memory_);
  }
  int fd() const override { return memory_; }
  const char* in_place() const override { return why_; }
  bool commit() override {
    bool ok = reserve() && copy();
    int saved = errno;
    if (ok && ::ftruncate(target_, end_) != 0) ok = false, saved = errno;
    if (!sync_and_close(target_) && ok) ok = false, saved = errno;
    target_ = -1;
    ::close(memory_);
    memory_ = -1;
    errno = saved;
    return ok;
  }

 private:
  // Room for the whole of the new bytes, taken before an old byte is
  // touched, so that a disk too full for them fails here; a file system
  // that cannot reserve room (EOPNOTSUPP) is written as it is.
  bool reserve() {
    struct stat st;
    if (::fstat(memory_, &st) != 0) return false;
    if (st.st_size == 0 || ::fallocate(target_, FALLOC_FL_KEEP_SIZE, 0, st.st_size) == 0) return true;
    return errno == EOPNOTSUPP || errno == ENOSYS;
  }

  bool copy() {
    char buf[65536];
    end_ = 0;
    for (;;) {
      ssize_t n = ::pread(memory_, buf, sizeof buf, end_);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) return true;
      for (ssize_t done = 0; done < n;) {
        ssize_t w = ::pwrite(target_, buf + done, static_cast<size_t>(n - done), end_ + done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
          if (w == 0) errno = EIO;
          return false;
        }
        done += w;
      }
      end_ += n;
    }
  }

  int target_, memory_;
  const char* why_;
  off_t end_ = 0;
};

// A hidden name nobody can guess: ".floppyjacket-" and 16 random hex digits.
std::string temporary_name() {
  unsigned char r[8];
  if (::getrandom(r, sizeof r, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof r)) {
    // No entropy yet: the clock and the process, which O_EXCL still guards.
    timespec t;
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    unsigned long long v = static_cast<unsigned long long>(t.tv_nsec) ^
                           (static_cast<unsigned long long>(::getpid()) << 32) ^
                           static_cast<unsigned long long>(t.tv_sec) * 0x9E3779B97F4A7C15ull;
    std::memcpy(r, &v, sizeof r);
  }
  char name[40];
  std::snprintf(name, sizeof name, ".floppyjacket-%02x%02x%02x%02x%02x%02x%02x%02x.tmp", r[0], r[1], r[2], r[3],
                r[4], r[5], r[6], r[7]);
  return name;
}

bool in_my_groups(gid_t g) {
  if (g == ::getegid()) return true;
  int n = ::getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(n));
  n = ::getgroups(n, groups.data());
  for (int i = 0; i < n; ++i)
    if (groups[static_cast<size_t>(i)] == g) return true;
  return false;
}

// Why the old file cannot be replaced by a new one that keeps it as it was;
// null when it can.
const char* cannot_replace(int dir_fd, const struct stat& old) {
  if (::faccessat(dir_fd, ".", W_OK | X_OK, AT_EACCESS) != 0)
    return "its directory may not be written";
  // Another user's file (which a sticky directory would not even let us
  // replace) stays theirs only when written in place.
  uid_t me = ::geteuid();
  if (me != 0) {
    if (old.st_uid != me) return "a new file would not keep its owner";
    if (!in_my_groups(old.st_gid)) return "a new file would not keep its group";
  }
  if (old.st_nlink > 1) return "it has other hard links";
  return nullptr;
}

// The system's reason, or with `by_file` the file's own.
void say(NotWritten* why, const char* text, bool by_file = false) {
  if (why) *why = NotWritten{by_file, text};
}

}  // namespace

bool host_read_only(int dir_fd, const std::string& name, unsigned mode) {
  if ((mode & 0222) == 0) return true;
  return ::faccessat(dir_fd, name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0;
}

std::unique_ptr<NewFile> create_host_file(int dir_fd, const std::string& name, NotWritten* why) {
  struct stat old;
  bool exists = ::fstatat(dir_fd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists) {
    if (S_ISLNK(old.st_mode)) return say(why, "is a symbolic link", true), nullptr;
    if (S_ISDIR(old.st_mode)) return say(why, "is a directory", true), nullptr;
    if (!S_ISREG(old.st_mode)) return say(why, "is not a regular file", true), nullptr;
    if (host_read_only(dir_fd, name, old.st_mode)) return say(why, "is read-only", true), nullptr;
    if (const char* reason = cannot_replace(dir_fd, old)) {
      int target = ::openat(dir_fd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      struct stat now;
      if (target < 0 || ::fstat(target, &now) != 0 || now.st_ino != old.st_ino || now.st_dev != old.st_dev) {
        say(why, target < 0 ? std::strerror(errno) : "was replaced meanwhile");
        if (target >= 0) ::close(target);
        return nullptr;
      }
      int memory = ::memfd_create("floppyjacket", MFD_CLOEXEC);
      if (memory < 0) {
        say(why, std::strerror(errno));
        ::close(target);
        return nullptr;
      }
      return std::make_unique<InPlaceFile>(target, memory, reason);
    }
  } else if (errno != ENOENT) {
    return say(why, std::strerror(errno)), nullptr;
  }

  int dfd = ::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
  if (dfd < 0) return say(why, std::strerror(errno)), nullptr;
  std::string temp;
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 16; ++tries) {
    temp = temporary_name();
    fd = ::openat(dfd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, exists ? 0600 : 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    say(why, std::strerror(errno));
    ::close(dfd);
    return nullptr;
  }
  if (exists) {
    // cannot_replace made sure these are allowed.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      say(why, std::strerror(errno));
      ::close(fd);
      ::unlinkat(dfd, temp.c_str(), 0);
      ::close(dfd);
      return nullptr;
    }
    ::fchmod(fd, old.st_mode & 07777);
  }
  return std::make_unique<ReplacingFile>(dfd, fd, std::move(temp), name, exists);
}

}  // namespace dos
