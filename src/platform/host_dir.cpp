// A drive over a host directory. Only directories and regular files are
// seen; names beginning with "." are invisible; symbolic links are never
// followed, so nothing outside the drive's root can be reached. Each
// directory's entries come back sorted by short name.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/cp437.h"
#include "platform/drive.h"
#include "platform/host_time.h"
#include "platform/shortname.h"

namespace dos {

namespace {

class HostDrive : public Drive {
 public:
  explicit HostDrive(std::string root) : root_(std::move(root)) {}
  bool list(const DirPath& dir, std::vector<DirEntry>& out) override;
  bool free_space(dfree& out) override;
  std::unique_ptr<NewFile> create_file(const DirPath& dir, const char* name) override;
  void refresh() override {
    for (Listing& l : cache_) l.valid = false;
  }

 private:
  struct Item {
    DirEntry entry;
    uint32_t host;  // offset of the host name in Listing::names
  };
  // One directory as last read: its host path below the root ("" for the
  // root, else "/a/b") and its entries.
  struct Listing {
    bool valid = false;
    uint64_t used = 0;
    std::string key;   // short names joined by "\"
    std::string host;
    DirEntry self{};
    std::vector<Item> items;
    std::string names;  // host names, each NUL-terminated
  };

  Listing* get(const DirPath& dir, size_t depth);
  bool read(Listing& l);
  int open_dir(const std::string& host) const;

  std::string root_;
  std::array<Listing, 32> cache_;
  uint64_t clock_ = 0;
  // Scratch reused by read().
  std::vector<std::string_view> views_;
  std::vector<ShortName> shorts_;
};

// Opens a directory below the root, one component at a time, refusing
// symbolic links at every step.
int HostDrive::open_dir(const std::string& host) const {
  int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  size_t pos = 0;
  char part[256];
  while (fd >= 0 && pos < host.size()) {
    size_t start = pos + 1;  // past the "/"
    size_t end = host.find('/', start);
    if (end == std::string::npos) end = host.size();
    if (end - start >= sizeof part) {
      ::close(fd);
      return -1;
    }
    std::memcpy(part, host.data() + start, end - start);
    part[end - start] = 0;
    int next = ::openat(fd, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(fd);
    fd = next;
    pos = end;
  }
  return fd;
}

bool HostDrive::read(Listing& l) {
  int fd = open_dir(l.host);
  if (fd < 0) return false;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return false;
  }
  struct stat st;
  l.self = DirEntry{};
  l.self.attrib = FA_DIREC;
  if (::fstat(fd, &st) == 0) pack_host_time(st.st_mtime, l.self.ftime, l.self.fdate);
  l.items.clear();
  l.names.clear();
  uid_t uid = ::geteuid();
  gid_t gid = ::getegid();
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    unsigned char type = e->d_type;
    if (type != DT_DIR && type != DT_REG && type != DT_UNKNOWN) continue;
    if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    Item it{};
    if (S_ISDIR(st.st_mode)) {
      it.entry.attrib = FA_DIREC;
    } else if (S_ISREG(st.st_mode)) {
      mode_t w = uid == 0 ? 0222 : st.st_uid == uid ? S_IWUSR : st.st_gid == gid ? S_IWGRP : S_IWOTH;
      it.entry.attrib = FA_ARCH | ((st.st_mode & w) ? 0 : FA_RDONLY);
      it.entry.fsize = st.st_size > 2147483647 ? 2147483647 : static_cast<int32_t>(st.st_size);
    } else {
      continue;  // fifos, sockets, devices
    }
    pack_host_time(st.st_mtime, it.entry.ftime, it.entry.fdate);
    it.host = static_cast<uint32_t>(l.names.size());
    l.names.append(e->d_name, std::strlen(e->d_name) + 1);
    l.items.push_back(it);
  }
  ::closedir(d);

  views_.clear();
  for (const Item& it : l.items) views_.emplace_back(l.names.c_str() + it.host);
  assign_short_names(views_, shorts_);
  for (size_t i = 0; i < l.items.size(); ++i) std::memcpy(l.items[i].entry.name, shorts_[i].data(), 13);
  std::sort(l.items.begin(), l.items.end(),
            [](const Item& a, const Item& b) { return std::strcmp(a.entry.name, b.entry.name) < 0; });
  return true;
}

// The listing of the first depth components of dir, read when it is not
// remembered. The pointer holds until the next call.
HostDrive::Listing* HostDrive::get(const DirPath& dir, size_t depth) {
  std::string key;
  for (size_t i = 0; i < depth; ++i) {
    if (i) key += '\\';
    key += dir[i];
  }
  for (Listing& l : cache_)
    if (l.valid && l.key == key) {
      l.used = ++clock_;
      return &l;
    }
  std::string host;
  if (depth > 0) {
    Listing* parent = get(dir, depth - 1);
    if (!parent) return nullptr;
    const std::string& want = dir[depth - 1];
    auto it = std::find_if(parent->items.begin(), parent->items.end(), [&](const Item& i) {
      return (i.entry.attrib & FA_DIREC) && want == i.entry.name;
    });
    if (it == parent->items.end()) return nullptr;
    host = parent->host + '/' + (parent->names.c_str() + it->host);
  }
  Listing* slot = &cache_[0];
  for (Listing& l : cache_) {
    if (!l.valid) {
      slot = &l;
      break;
    }
    if (l.used < slot->used) slot = &l;
  }
  slot->valid = false;
  slot->key = std::move(key);
  slot->host = std::move(host);
  if (!read(*slot)) return nullptr;
  slot->valid = true;
  slot->used = ++clock_;
  return slot;
}

bool HostDrive::list(const DirPath& dir, std::vector<DirEntry>& out) {
  Listing* l = get(dir, dir.size());
  if (!l) return false;
  out.clear();
  if (!dir.empty()) {
    DirEntry dot = l->self;
    std::strcpy(dot.name, ".");
    out.push_back(dot);
    std::strcpy(dot.name, "..");
    out.push_back(dot);
  }
  for (const Item& it : l->items) out.push_back(it.entry);
  return true;
}

bool HostDrive::free_space(dfree& out) {
  struct statvfs vfs;
  if (::statvfs(root_.c_str(), &vfs) != 0) return false;
  // 32 KiB clusters; DOS counts no more than 65535 of them.
  auto clusters = [](unsigned long long bytes) {
    unsigned long long c = bytes / 32768;
    return static_cast<uint16_t>(c > 65535 ? 65535 : c);
  };
  out.df_avail = clusters(static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize);
  out.df_total = clusters(static_cast<unsigned long long>(vfs.f_blocks) * vfs.f_frsize);
  out.df_bsec = 512;
  out.df_sclus = 64;
  return true;
}

// A file written beside its target under a hidden name (drives never list
// names beginning with "."), renamed over the target when complete.
class HostNewFile : public NewFile {
 public:
  HostNewFile(HostDrive* drive, int dir_fd, int fd, std::string temp, std::string target)
      : drive_(drive), dir_fd_(dir_fd), fd_(fd), temp_(std::move(temp)), target_(std::move(target)) {}
  ~HostNewFile() override {
    if (fd_ >= 0) ::close(fd_);
    if (!placed_) ::unlinkat(dir_fd_, temp_.c_str(), 0);
    ::close(dir_fd_);
  }
  int fd() const override { return fd_; }
  bool commit() override {
    // Every byte on the disk before the old file goes.
    bool ok = ::fsync(fd_) == 0 || errno == EINVAL;
    if (::close(fd_) != 0 && errno != EINTR) ok = false;
    fd_ = -1;
    placed_ = ok && ::renameat(dir_fd_, temp_.c_str(), dir_fd_, target_.c_str()) == 0;
    drive_->refresh();
    return placed_;
  }

 private:
  HostDrive* drive_;
  int dir_fd_, fd_;
  std::string temp_, target_;
  bool placed_ = false;
};

// Read-only as the drive shows it: no write permission for this user (for
// root, none for anybody).
bool read_only(const struct stat& st) {
  uid_t uid = ::geteuid();
  mode_t w = uid == 0 ? 0222 : st.st_uid == uid ? S_IWUSR : st.st_gid == ::getegid() ? S_IWGRP : S_IWOTH;
  return (st.st_mode & w) == 0;
}

std::unique_ptr<NewFile> HostDrive::create_file(const DirPath& dir, const char* name) {
  Listing* l = get(dir, dir.size());
  if (!l) return nullptr;
  std::string host_dir = l->host;
  std::string host_name;
  bool exists = false;
  for (const Item& it : l->items)
    if (same_dos_name(it.entry.name, name)) {
      if (it.entry.attrib & FA_DIREC) return nullptr;
      host_name = l->names.c_str() + it.host;
      exists = true;
      break;
    }
  if (!exists) host_name = cp437_to_utf8(name);
  refresh();

  int dfd = open_dir(host_dir);
  if (dfd < 0) return nullptr;
  struct stat old;
  if (::fstatat(dfd, host_name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
    // Never over a link, a fifo or a device, nor over a read-only file, which
    // DOS does not open for writing.
    if (!S_ISREG(old.st_mode) || read_only(old)) {
      ::close(dfd);
      return nullptr;
    }
    exists = true;
  } else {
    exists = false;
  }
  static unsigned serial = 0;
  std::string temp;
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 100; ++tries) {
    temp = ".floppyjacket-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".tmp";
    fd = ::openat(dfd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  exists ? 0600 : 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    ::close(dfd);
    return nullptr;
  }
  if (exists) {
    // The replacement keeps the old file's owner where it may, and its mode.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Not allowed to give it away: it stays ours.
    }
    ::fchmod(fd, old.st_mode & 07777);
  }
  return std::make_unique<HostNewFile>(this, dfd, fd, std::move(temp), std::move(host_name));
}

}  // namespace

std::unique_ptr<Drive> open_host_directory(const char* path) {
  struct stat st;
  if (!path || !*path || ::stat(path, &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  return std::make_unique<HostDrive>(path);
}

}  // namespace dos
