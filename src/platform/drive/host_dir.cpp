// A drive over a host directory. Only directories and regular files are
// seen; names beginning with "." are invisible; symbolic links are never
// followed, so nothing outside the drive's root can be reached. Each
// directory's entries come back sorted by short name.
//
// The drive keeps the directory it listed last and every directory above it
// as a chain of levels, each with its listing and, for the deepest ones, an
// open descriptor. A step into a subdirectory opens it once from its
// parent's descriptor, a step back up costs nothing, so a walk reads each
// directory once at any depth while holding a bounded number of files open.
// The root is read when its entries are first wanted: making it the current
// directory only opens it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "base/cp437.h"
#include "platform/drive/drive.h"
#include "platform/drive/host_file.h"
#include "platform/drive/host_time.h"
#include "platform/drive/radix.h"
#include "platform/drive/shortname.h"

namespace dos {

namespace {

// Every level of every drive gets its own token, never given twice.
uint64_t last_token = 0;

// Descriptors one drive keeps open: a quarter of the process's limit, at
// least 4 and at most 256.
size_t descriptor_budget() {
  struct rlimit rl;
  rlim_t limit = ::getrlimit(RLIMIT_NOFILE, &rl) == 0 ? rl.rlim_cur : 1024;
  if (limit == RLIM_INFINITY || limit > 1024) limit = 1024;
  return std::max<size_t>(4, limit / 4);
}

// Byte order of two short names padded with NULs to 13 bytes.
bool name_before(const char* a, const char* b) {
  uint64_t a0, b0, a1 = 0, b1 = 0;
  std::memcpy(&a0, a, 8);
  std::memcpy(&b0, b, 8);
  if (a0 != b0) return __builtin_bswap64(a0) < __builtin_bswap64(b0);
  std::memcpy(&a1, a + 8, 5);
  std::memcpy(&b1, b + 8, 5);
  return __builtin_bswap64(a1) < __builtin_bswap64(b1);
}

// The order of n distinct names of 13 bytes, each given by name(i) as two
// big-endian words (the second's low 24 bits clear): order[j], below its
// bit index_bits, is the index of the j-th name in byte order. Only the
// bytes that are not the same in every name are looked at: where they fit
// beside the index in one number, the numbers are sorted; else pairs of
// the words, the index in the second's low bits. A large directory's by a
// counting pass over each of those bytes, a small one's with std::sort.
template <typename Name>
void name_order(size_t n, Name name, std::vector<uint64_t>& order, int& index_bits,
                std::vector<uint64_t>& scratch, std::vector<std::pair<uint64_t, uint64_t>>& pairs) {
  order.resize(n);
  index_bits = 1;
  if (n == 0) return;
  uint64_t first[2], differ[2] = {0, 0};
  name(0, first);
  for (size_t i = 1; i < n; ++i) {
    uint64_t w[2];
    name(i, w);
    differ[0] |= w[0] ^ first[0];
    differ[1] |= w[1] ^ first[1];
  }
  std::vector<std::pair<int, int>> bytes;  // word and shift, most significant first
  for (int word = 0; word < 2; ++word)
    for (int shift = 56; shift >= 0; shift -= 8)
      if (differ[word] >> shift & 255) bytes.emplace_back(word, shift);
  while (index_bits < 24 && (size_t{1} << index_bits) < n) ++index_bits;
  bool large = n >= 1024;
  if (bytes.size() * 8 + static_cast<size_t>(index_bits) <= 64) {
    for (size_t i = 0; i < n; ++i) {
      uint64_t w[2], key = 0;
      name(i, w);
      for (auto [word, shift] : bytes) key = key << 8 | (w[word] >> shift & 255);
      order[i] = key << index_bits | i;
    }
    if (!large) {
      std::sort(order.begin(), order.end());
      return;
    }
    std::vector<int> shifts;
    for (size_t k = 0; k < bytes.size(); ++k) shifts.push_back(index_bits + 8 * static_cast<int>(k));
    radix_passes(order, scratch, shifts, [](uint64_t k, int shift) { return k >> shift & 255; });
    return;
  }
  pairs.resize(n);
  for (size_t i = 0; i < n; ++i) {
    uint64_t w[2];
    name(i, w);
    pairs[i] = {w[0], w[1] | i};
  }
  if (!large) {
    std::sort(pairs.begin(), pairs.end());
  } else {
    std::vector<int> shifts;
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) shifts.push_back(it->first * 64 + it->second);
    std::vector<std::pair<uint64_t, uint64_t>> spare;
    radix_passes(pairs, spare, shifts, [](const std::pair<uint64_t, uint64_t>& k, int at) {
      return ((at >= 64 ? k.second : k.first) >> (at & 63)) & 255;
    });
  }
  index_bits = 24;
  for (size_t j = 0; j < n; ++j) order[j] = pairs[j].second & 0xFFFFFF;
}

class HostVolume : public Volume {
 public:
  explicit HostVolume(std::string root)
      : root_(std::move(root)), budget_(descriptor_budget()), uid_(::geteuid()), gid_(::getegid()) {}
  ~HostVolume() override { drop(); }
  std::string filesystem() const override { return "host"; }
  bool list(const DirPath& dir, std::vector<DirEntry>& out) override {
    uint64_t hint = 0;
    return list_near(dir, &out, hint);
  }
  bool list_near(const DirPath& dir, std::vector<DirEntry>* out, uint64_t& hint) override;
  std::shared_ptr<const Entries> entries_near(const DirPath& dir, uint64_t& hint) override;
  int error() const override { return error_; }
  bool free_space(dfree& out) override;
  std::unique_ptr<NewFile> create_file(const DirPath& dir, const char* name) override;
  void refresh() override { drop(); }

 private:
  // An entry as read: what DirEntry takes of it, without the long name
  // (the host name, at host in Listing::names), so that a large directory
  // is a small array to sort, 32 bytes an entry.
  struct Item {
    char name[13];
    uint8_t attrib;
    uint16_t ftime;
    uint16_t fdate;
    uint16_t host_size;  // a host name has at most 255 bytes
    uint32_t fsize;
    uint32_t host;  // offset of the host name in Listing::names
    uint32_t node;  // a directory's, in Listing::nodes
  };
  static_assert(sizeof(Item) == 32);
  // A subdirectory's device and inode, as it was listed.
  struct Node {
    dev_t dev;
    ino_t ino;
  };
  // One directory as read: its entries, and its host path below the root
  // ("" for the root, else "/a/b"), which only get() fills in. A search
  // that holds it reads it in place; the level then reads its next
  // directory into another.
  struct Listing final : Entries {
    std::string host;
    DirEntry self{};
    bool dots = false;  // a subdirectory's: "." and ".." come first
    char dot_names[2][13];  // their names, written over self's
    std::vector<Item> items;
    std::vector<Node> nodes;
    std::string names;  // host names, each NUL-terminated
    size_t size() const override { return items.size() + (dots ? 2 : 0); }
    void get(size_t i, EntryRef& e) const override {
      if (dots) {
        if (i < 2) {
          e = {dot_names[i], self.attrib, self.ftime, self.fdate, self.fsize, {}, true};
          return;
        }
        i -= 2;
      }
      const Item& it = items[i];
      e.name = it.name;
      e.attrib = it.attrib;
      e.ftime = it.ftime;
      e.fdate = it.fdate;
      e.fsize = it.fsize;
      e.long_name = {names.data() + it.host, it.host_size};
      e.dated = true;
    }
  };
  struct Level {
    uint64_t token = 0;
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string name;       // the short name ("" for the root)
    std::string host_name;  // the name in the parent directory
    bool listed = false;    // listing holds the directory's entries
    std::shared_ptr<Listing> listing;
  };
  static constexpr size_t kNone = static_cast<size_t>(-1);
  static DirEntry entry_of(const Item& it) {
    DirEntry e{};
    std::memcpy(e.name, it.name, sizeof e.name);
    e.attrib = it.attrib;
    e.ftime = it.ftime;
    e.fdate = it.fdate;
    e.fsize = it.fsize;
    return e;
  }

  static Listing& own_listing(Level& l);
  Listing* get(const DirPath& dir, size_t depth);
  int open_dir(const std::string& host) const;
  size_t reach(const DirPath& dir, uint64_t hint);
  bool open_root();
  bool list_root();
  bool enter(size_t parent, const std::string& name);
  bool reopen(size_t level);
  bool read(Level& l);
  void make_room(size_t from, size_t to);
  void close_level(Level& l);
  void cut(size_t depth);
  void drop();

  std::string root_;
  std::vector<Level> chain_;  // levels 0 (the root) to depth_ - 1 are in use
  size_t depth_ = 0;
  size_t open_ = 0;  // descriptors held
  size_t low_ = 1;   // no level in [1, low_) holds a descriptor
  size_t budget_;
  int error_ = 0;
  int root_error_ = 0;  // why the root could not be read, until a refresh
  uid_t uid_;
  gid_t gid_;
  std::vector<char> dents_;
  // Scratch reused by read().
  std::vector<std::string_view> views_;
  std::vector<ShortName> shorts_;
  std::vector<uint64_t> order_, spare_;
  std::vector<std::pair<uint64_t, uint64_t>> pairs_;
};

// Opens a directory below the root, one component at a time, refusing
// symbolic links at every step.
int HostVolume::open_dir(const std::string& host) const {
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

// The level's listing, to be read anew: a new one while a search still
// holds the old, which keeps its entries.
HostVolume::Listing& HostVolume::own_listing(Level& l) {
  if (!l.listing || l.listing.use_count() > 1) l.listing = std::make_shared<Listing>();
  return *l.listing;
}

bool HostVolume::read(Level& l) {
  Listing& li = own_listing(l);
  li.items.clear();
  li.nodes.clear();
  li.names.clear();
  struct stat st;
  if (dents_.empty()) dents_.resize(64 * 1024);  // only a drive that is read needs it
  for (bool first = true;; first = false) {
    ssize_t n = ::getdents64(l.fd, dents_.data(), dents_.size());
    if (n < 0) {
      error_ = errno;
      return false;
    }
    if (n == 0) break;
    // A directory that does not fit one read is a large one: its arrays
    // are made as large as its size says at once (no file system gives an
    // entry fewer than 8 bytes of it), so that they are not copied as they
    // grow. Pages of them that no entry fills are never touched.
    if (first && static_cast<size_t>(n) > dents_.size() / 2 && ::fstat(l.fd, &st) == 0 && st.st_size > 0) {
      size_t most = std::min<size_t>(static_cast<size_t>(st.st_size) / 8, size_t{1} << 24);
      li.items.reserve(most);
      li.names.reserve(std::min<size_t>(static_cast<size_t>(st.st_size), size_t{1} << 28));
    }
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const dirent64*>(dents_.data() + at);
      at += e->d_reclen;
      if (e->d_name[0] == '.') continue;
      unsigned char type = e->d_type;
      if (type != DT_DIR && type != DT_REG && type != DT_UNKNOWN) continue;
      if (::fstatat(l.fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) continue;  // gone since it was listed
        error_ = errno;                 // the listing cannot be read in full
        return false;
      }
      Item it{};
      if (S_ISDIR(st.st_mode)) {
        it.attrib = FA_DIREC;
        it.node = static_cast<uint32_t>(li.nodes.size());
        li.nodes.push_back({st.st_dev, st.st_ino});
      } else if (S_ISREG(st.st_mode)) {
        mode_t w = uid_ == 0 ? 0222 : st.st_uid == uid_ ? S_IWUSR : st.st_gid == gid_ ? S_IWGRP : S_IWOTH;
        it.attrib = FA_ARCH | ((st.st_mode & w) ? 0 : FA_RDONLY);
        it.fsize = st.st_size > 4294967295 ? 4294967295u : static_cast<uint32_t>(st.st_size);
      } else {
        continue;  // fifos, sockets, devices
      }
      pack_host_time(st.st_mtime, it.ftime, it.fdate);
      // The record is the name and its NUL padded to 8 bytes: the name ends
      // in its last 8.
      size_t head = offsetof(dirent64, d_name), tail = e->d_reclen > head + 8 ? e->d_reclen - head - 8 : 0;
      size_t size = tail + std::strlen(e->d_name + tail);
      it.host = static_cast<uint32_t>(li.names.size());
      it.host_size = static_cast<uint16_t>(size);
      li.names.append(e->d_name, size + 1);
      li.items.push_back(it);
    }
  }

  size_t count = li.items.size();
  views_.clear();
  views_.reserve(count);
  for (const Item& it : li.items) views_.emplace_back(li.names.data() + it.host, it.host_size);
  assign_short_names(views_, shorts_);
  for (size_t i = 0; i < count; ++i) std::memcpy(li.items[i].name, shorts_[i].data(), 13);
  // In byte order of the short names, the items put in their order in
  // place. A directory too large for the index sorts the items themselves.
  if (count >= (size_t{1} << 24)) {
    std::sort(li.items.begin(), li.items.end(),
              [](const Item& a, const Item& b) { return name_before(a.name, b.name); });
    return true;
  }
  int bits;
  name_order(
      count,
      [&](size_t i, uint64_t w[2]) {
        // Loads of whole words: a copy of 5 bytes into one waits for it.
        const char* n = li.items[i].name;
        uint64_t a0;
        uint32_t a1;
        std::memcpy(&a0, n, 8);
        std::memcpy(&a1, n + 8, 4);
        w[0] = __builtin_bswap64(a0);
        w[1] = uint64_t{__builtin_bswap32(a1)} << 32 | uint64_t{static_cast<unsigned char>(n[12])} << 24;
      },
      order_, bits, spare_, pairs_);
  // Item i goes where its index went, along each cycle of the order; an
  // index taken is marked with all ones.
  const uint64_t index = (uint64_t{1} << bits) - 1, taken = ~uint64_t{0};
  for (size_t i = 0; i < count; ++i) {
    if (order_[i] == taken) continue;
    Item held = li.items[i];
    size_t j = i;
    for (;;) {
      size_t from = order_[j] & index;
      order_[j] = taken;
      if (from == i) break;
      li.items[j] = li.items[from];
      j = from;
    }
    li.items[j] = held;
  }
  return true;
}

void HostVolume::close_level(Level& l) {
  if (l.fd < 0) return;
  ::close(l.fd);
  l.fd = -1;
  --open_;
}

// Levels from depth on are forgotten.
void HostVolume::cut(size_t depth) {
  for (size_t k = depth; k < depth_; ++k) {
    close_level(chain_[k]);
    chain_[k].token = 0;
  }
  if (depth < depth_) depth_ = depth;
}

void HostVolume::drop() {
  cut(0);
  low_ = 1;
  root_error_ = 0;
  forget_host_zone();
}

// Makes room for one more descriptor, keeping those of levels from to to:
// the shallowest other one goes first (a walk going down needs it least),
// else the deepest (left behind by a walk going up).
void HostVolume::make_room(size_t from, size_t to) {
  while (open_ >= budget_) {
    while (low_ < from && chain_[low_].fd < 0) ++low_;
    if (low_ < from) {
      close_level(chain_[low_]);
      continue;
    }
    size_t k = depth_;
    while (k > to + 1 && chain_[k - 1].fd < 0) --k;
    if (k <= to + 1) return;  // nothing else to give up
    close_level(chain_[k - 1]);
  }
}

// Gives a level whose descriptor was given up its descriptor again: from
// the nearest deeper level that holds one, through "..", checking that each
// step lands on the directory it left; else down from the nearest level
// above that holds one, by name.
bool HostVolume::reopen(size_t level) {
  if (chain_[level].fd >= 0) return true;
  // One step: level to gets a descriptor from level from, its neighbour.
  auto step = [&](size_t from, size_t to) {
    make_room(std::min(from, to), std::max(from, to));
    int fd = ::openat(chain_[from].fd, to < from ? ".." : chain_[to].host_name.c_str(),
                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_dev != chain_[to].dev || st.st_ino != chain_[to].ino) {
      error_ = fd < 0 ? errno : ENOENT;  // moved or replaced since it was read
      if (fd >= 0) ::close(fd);
      return false;
    }
    chain_[to].fd = fd;
    ++open_;
    if (to > 0 && to < low_) low_ = to;
    return true;
  };
  size_t j = level + 1;
  while (j < depth_ && chain_[j].fd < 0) ++j;
  if (j < depth_) {
    for (size_t k = j; k > level; --k)
      if (!step(k, k - 1)) return false;
    return true;
  }
  size_t a = level;
  while (chain_[a].fd < 0) --a;  // the root always holds one
  for (size_t k = a; k < level; ++k)
    if (!step(k, k + 1)) return false;
  return true;
}

// Opens the root as level 0, unread. It must be searchable and readable,
// and not have failed to read since the last refresh.
bool HostVolume::open_root() {
  if (root_error_) {
    error_ = root_error_;
    return false;
  }
  if (chain_.empty()) chain_.resize(1);
  Level& l = chain_[0];
  l.fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (l.fd < 0) {
    error_ = errno;
    return false;
  }
  ++open_;
  if (::faccessat(l.fd, ".", R_OK | X_OK, AT_EACCESS) != 0) {
    error_ = errno;
    close_level(l);
    return false;
  }
  // The root lists no "." of its own, so its time is not needed (and the
  // zone is not read for a drive whose entries no pass lists).
  struct stat st;
  Listing& li = own_listing(l);
  li.self = DirEntry{};
  li.self.attrib = FA_DIREC;
  li.dots = false;
  if (::fstat(l.fd, &st) == 0) {
    l.dev = st.st_dev;
    l.ino = st.st_ino;
  }
  l.name.clear();
  l.host_name.clear();
  l.listed = false;
  l.token = ++last_token;
  depth_ = 1;
  low_ = 1;
  return true;
}

// Reads the root's entries, once it is open.
bool HostVolume::list_root() {
  Level& l = chain_[0];
  if (l.listed) return true;
  if (!read(l)) {
    root_error_ = error_;
    cut(0);
    return false;
  }
  l.listed = true;
  return true;
}

// Reads the subdirectory name (a short name) of level parent as the level
// below it; deeper levels are forgotten.
bool HostVolume::enter(size_t parent, const std::string& name) {
  if (parent == 0 && !list_root()) return false;
  if (chain_.size() < parent + 2) chain_.resize(parent + 2);
  const std::vector<Item>& items = chain_[parent].listing->items;
  auto it = std::lower_bound(items.begin(), items.end(), name,
                             [](const Item& i, const std::string& n) { return std::strcmp(i.name, n.c_str()) < 0; });
  if (it == items.end() || name != it->name || !(it->attrib & FA_DIREC)) return false;
  if (!reopen(parent)) return false;
  cut(parent + 1);
  Level& l = chain_[parent + 1];
  l.name = name;
  l.host_name = chain_[parent].listing->names.c_str() + it->host;
  const Node& node = chain_[parent].listing->nodes[it->node];
  l.dev = node.dev;
  l.ino = node.ino;
  Listing& li = own_listing(l);
  li.self = entry_of(*it);
  li.dots = true;
  for (int k = 0; k < 2; ++k) {
    std::memcpy(li.dot_names[k], li.self.name, 13);
    std::strcpy(li.dot_names[k], k ? ".." : ".");
  }
  make_room(parent, parent + 1);
  l.fd = ::openat(chain_[parent].fd, l.host_name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (l.fd < 0) {
    error_ = errno;
    return false;
  }
  ++open_;
  if (parent + 1 < low_) low_ = parent + 1;
  if (!read(l)) {
    close_level(l);
    return false;
  }
  l.listed = true;
  l.token = ++last_token;
  depth_ = parent + 2;
  return true;
}

// The level that holds dir, read where it is not. A hint from an earlier
// call names a level next to dir (dir itself, its parent or a child), whose
// path is dir's but for that step; a level keeps its token only while
// every level above it stays, so a matching token proves the path.
size_t HostVolume::reach(const DirPath& dir, uint64_t hint) {
  error_ = 0;
  size_t n = dir.size();
  if (hint) {
    if (n < depth_ && chain_[n].token == hint) return n;
    if (n + 1 < depth_ && chain_[n + 1].token == hint) return n;
    if (n >= 1 && n - 1 < depth_ && chain_[n - 1].token == hint) {
      if (n < depth_ && chain_[n].name == dir[n - 1]) return n;
      return enter(n - 1, dir[n - 1]) ? n : kNone;
    }
  }
  if (depth_ == 0 && !open_root()) return kNone;
  size_t k = 0;
  while (k < n && k + 1 < depth_ && chain_[k + 1].name == dir[k]) ++k;
  for (; k < n; ++k)
    if (!enter(k, dir[k])) return kNone;
  return n;
}

// The listing of the first depth components of dir, with its host path.
// The pointer holds until the next call.
HostVolume::Listing* HostVolume::get(const DirPath& dir, size_t depth) {
  DirPath part(dir.begin(), dir.begin() + static_cast<std::ptrdiff_t>(depth));
  size_t at = reach(part, 0);
  if (at == kNone || (at == 0 && !list_root())) return nullptr;
  Listing& l = *chain_[at].listing;
  l.host.clear();
  for (size_t k = 1; k <= at; ++k) {
    l.host += '/';
    l.host += chain_[k].host_name;
  }
  return &l;
}

bool HostVolume::list_near(const DirPath& dir, std::vector<DirEntry>* out, uint64_t& hint) {
  size_t at = reach(dir, hint);
  if (at == kNone || (out && at == 0 && !list_root())) {
    hint = 0;
    return false;
  }
  hint = chain_[at].token;
  if (!out) return true;
  const Listing& l = *chain_[at].listing;
  out->clear();
  if (!dir.empty()) {
    DirEntry dot = l.self;
    std::strcpy(dot.name, ".");
    out->push_back(dot);
    std::strcpy(dot.name, "..");
    out->push_back(dot);
  }
  out->reserve(out->size() + l.items.size());
  for (const Item& it : l.items) {
    DirEntry& e = out->emplace_back(entry_of(it));
    e.long_name.assign(l.names.data() + it.host, it.host_size);
  }
  return true;
}

std::shared_ptr<const Entries> HostVolume::entries_near(const DirPath& dir, uint64_t& hint) {
  if (!list_near(dir, nullptr, hint) || (dir.empty() && !list_root())) {
    hint = 0;
    return nullptr;
  }
  return chain_[dir.size()].listing;
}

bool HostVolume::free_space(dfree& out) {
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

// A new file of the drive, which forgets what it listed once the file is in
// place.
class HostNewFile final : public NewFile {
 public:
  HostNewFile(HostVolume* drive, std::unique_ptr<NewFile> file) : drive_(drive), file_(std::move(file)) {}
  int fd() const override { return file_->fd(); }
  bool commit() override {
    bool ok = file_->commit();
    int saved = errno;
    drive_->refresh();
    errno = saved;
    return ok;
  }
  const char* in_place() const override { return file_->in_place(); }

 private:
  HostVolume* drive_;
  std::unique_ptr<NewFile> file_;
};

std::unique_ptr<NewFile> HostVolume::create_file(const DirPath& dir, const char* name) {
  Listing* l = get(dir, dir.size());
  if (!l) return nullptr;
  std::string host_dir = l->host;
  std::string host_name;
  bool exists = false;
  for (const Item& it : l->items)
    if (same_dos_name(it.name, name)) {
      if (it.attrib & FA_DIREC) return nullptr;
      host_name = l->names.c_str() + it.host;
      exists = true;
      break;
    }
  if (!exists) host_name = cp437_to_utf8(name);
  refresh();

  int dfd = open_dir(host_dir);
  if (dfd < 0) return nullptr;
  // Never over a link, a fifo or a device, nor over a read-only file, which
  // DOS does not open for writing.
  std::unique_ptr<NewFile> file = create_host_file(dfd, host_name, nullptr);
  ::close(dfd);
  if (!file) return nullptr;
  return std::make_unique<HostNewFile>(this, std::move(file));
}

}  // namespace

std::unique_ptr<Volume> open_host_directory(const char* path) {
  if (!path || !*path) return nullptr;
  return std::make_unique<HostVolume>(path);
}

std::unique_ptr<Volume> probe_host_directory(Medium& m) {
  return m.directory ? open_host_directory(m.path) : nullptr;
}

}  // namespace dos
