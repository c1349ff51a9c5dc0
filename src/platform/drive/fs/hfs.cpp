// HFS volumes. Block 2 holds the master directory block, big-endian:
//   0x00  signature "BD"      0x12  allocation blocks
//   0x14  bytes an allocation block
//   0x1C  the first allocation block's 512-byte block
//   0x22  free allocation blocks
//   0x24  the volume's name, a Pascal string of at most 27 characters
//   0x82  the extents file's size and 0x86 its first three extents
//   0x92  the catalog file's size and 0x96 its first three extents
// An extent is a first allocation block and a count, 16 bits each; a file
// of more than three has the others in the extents file, a B-tree keyed by
// fork, file number and first block. The catalog is a B-tree of 512-byte
// nodes, its records keyed by the parent folder's number and the name, so
// that its leaves, read from the first along their forward links, hold
// each folder's entries together in the Mac's own order. The catalog is
// read through once, when a directory is first listed, into a listing of
// every folder.
#include "platform/drive/fs/hfs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/bytes.h"
#include "platform/drive/fs/macintosh.h"
#include "platform/drive/shortname.h"

namespace dos {
namespace {

constexpr uint64_t kMdb = 1024;
constexpr size_t kMdbBytes = 162;
constexpr size_t kNode = 512;
constexpr size_t kNodeHead = 14;  // the node descriptor
constexpr uint32_t kRootParent = 1, kRoot = 2, kCatalogFile = 4, kFirstUser = 16;

// The node descriptor's kinds.
constexpr uint8_t kLeaf = 0xFF, kHeader = 1;
// Catalog records' kinds, and the fields of folders and files.
constexpr uint8_t kFolder = 1, kFile = 2;
constexpr size_t kFolderBytes = 70, kFileBytes = 102;
constexpr size_t kFolderId = 6, kFolderModified = 14, kFolderFinderFlags = 30;
constexpr size_t kFileFlags = 2, kFileType = 4, kFileFinderFlags = 12, kDataLength = 26, kResourceLength = 36,
                 kFileModified = 48;
constexpr uint8_t kLocked = 0x01;
constexpr uint16_t kInvisible = 0x4000;

struct Extent {
  uint32_t start, count;  // allocation blocks
};

// A file of the volume's own: its size in bytes and where its blocks lie.
struct Fork {
  uint64_t size = 0;
  std::vector<Extent> extents;
};

struct Mdb {
  uint16_t blocks, free, first;
  uint32_t block_bytes;
  uint8_t name[28];  // length and characters
  Fork extents, catalog;
};

void take_extents(const uint8_t* p, Fork& f) {
  for (int k = 0; k < 3; k++)
    if (uint16_t n = be16(p + 4 * k + 2)) f.extents.push_back({be16(p + 4 * k), n});
}

// The master directory block of an HFS volume; false when there is none.
bool read_mdb(Source& src, Mdb& out) {
  uint8_t b[kMdbBytes];
  if (!src.read(kMdb, b, sizeof b) || be16(b) != 0x4244) return false;
  out.blocks = be16(b + 0x12), out.block_bytes = be32(b + 0x14), out.first = be16(b + 0x1C);
  out.free = be16(b + 0x22);
  std::memcpy(out.name, b + 0x24, sizeof out.name);
  out.extents = Fork{be32(b + 0x82), {}};
  out.catalog = Fork{be32(b + 0x92), {}};
  take_extents(b + 0x86, out.extents);
  take_extents(b + 0x96, out.catalog);
  return out.block_bytes != 0 && out.block_bytes % 512 == 0 && out.blocks != 0 && out.free <= out.blocks &&
         out.name[0] <= 27 && out.first >= 3 && out.catalog.size >= kNode;
}

// A DOS name in upper case, as paths are looked up.
std::string upper(const char* name) {
  std::string u(name);
  for (char& ch : u) ch = char(dos_upper(static_cast<unsigned char>(ch)));
  return u;
}

// One directory's entries, and the folder each of its directories stands
// for (0 for a file, or for a folder that cannot be entered); its
// directories by their 8.3 names in upper case, so that a path is followed
// a step at a time however wide the folders on it.
struct Folder {
  std::vector<DirEntry> entries;
  std::vector<uint32_t> ids;
  std::unordered_map<std::string, size_t> directories;
  std::vector<std::array<uint8_t, 4>> types;  // the files' types, while the catalog is read
};

class HfsVolume final : public Volume {
 public:
  HfsVolume(std::unique_ptr<Source> src, const Mdb& mdb) : src_(std::move(src)), mdb_(mdb) {}

  std::string filesystem() const override { return "HFS"; }

  bool list(const DirPath& dir, std::vector<DirEntry>& out) override {
    out.clear();
    if (!present_ || (!indexed_ && !index())) return false;
    uint32_t at = kRoot;
    std::vector<uint32_t> path{kRoot};
    for (const std::string& want : dir) {
      auto f = folders_.find(at);
      if (f == folders_.end()) return false;
      const Folder& here = f->second;
      auto d = here.directories.find(upper(want.c_str()));
      if (d == here.directories.end() || here.ids[d->second] == 0) return false;
      at = here.ids[d->second];
      if (std::find(path.begin(), path.end(), at) != path.end()) return false;
      path.push_back(at);
    }
    if (auto f = folders_.find(at); f != folders_.end()) out = f->second.entries;
    return true;
  }

  bool free_space(dfree& out) override {
    if (!present_) return false;
    mac::set_free(mdb_.free, mdb_.blocks, mdb_.block_bytes, out);
    return true;
  }

  std::string label() override { return present_ ? mac::roman_label(mdb_.name + 1, mdb_.name[0]) : ""; }

  // A disk changed in its drive: the volume is looked for again, and its
  // catalog read afresh when next listed.
  void refresh() override {
    folders_.clear();
    indexed_ = false;
    src_->reopen();
    Mdb mdb;
    present_ = read_mdb(*src_, mdb);
    if (present_) mdb_ = mdb;
  }

 private:
  // Node n of a B-tree file; false when it lies past the file's size or its
  // extents, in an extent past the volume's blocks, or cannot be read.
  bool read_node(const Fork& f, uint32_t n, uint8_t* buf) {
    uint64_t off = uint64_t(n) * kNode;
    if (off + kNode > f.size) return false;
    uint64_t block = off / mdb_.block_bytes;
    for (const Extent& e : f.extents) {
      if (block >= e.count) {
        block -= e.count;
        continue;
      }
      if (uint64_t(e.start) + e.count > mdb_.blocks) return false;
      uint64_t at = uint64_t(mdb_.first) * 512 + (e.start + block) * mdb_.block_bytes + off % mdb_.block_bytes;
      return src_->read(at, buf, kNode);
    }
    return false;
  }

  // Hands every record of a B-tree's leaves to fn, leaf by leaf along the
  // forward links from the first: each leaf once, so that a link that loops
  // ends the walk, as does a link out of the tree, a node that is no leaf
  // or one that cannot be read. A record is its key and data, whose bounds
  // are checked against the node. False when the header node cannot be
  // read.
  bool each_record(const Fork& f, const std::function<void(const uint8_t*, size_t)>& fn) {
    uint8_t node[kNode];
    if (!read_node(f, 0, node) || node[8] != kHeader) return false;
    const uint8_t* h = node + kNodeHead;
    uint32_t leaf = be32(h + 10), nodes = be32(h + 22);
    if (be16(h + 18) != kNode) return false;
    nodes = uint32_t(std::min<uint64_t>(nodes, f.size / kNode));
    std::vector<bool> seen(nodes);
    for (; leaf != 0 && leaf < nodes && !seen[leaf]; leaf = be32(node)) {
      seen[leaf] = true;
      if (!read_node(f, leaf, node) || node[8] != kLeaf) break;
      size_t records = be16(node + 10);
      if (2 * (records + 1) > kNode - kNodeHead) continue;
      size_t table = kNode - 2 * (records + 1);  // the offsets, the last one the free space's
      for (size_t i = 0; i < records; i++) {
        size_t from = be16(node + kNode - 2 * (i + 1)), to = be16(node + kNode - 2 * (i + 2));
        if (from < kNodeHead || from >= to || to > table) continue;
        fn(node + from, to - from);
      }
    }
    return true;
  }

  // The catalog's extents past its first three, from the extents file's
  // records of its data fork, taken in the order of their first blocks as
  // long as each begins where the last left off.
  void overflow_extents(Fork& catalog) {
    uint64_t have = 0;
    for (const Extent& e : catalog.extents) have += e.count;
    if (have * mdb_.block_bytes >= catalog.size) return;
    std::vector<std::pair<uint16_t, Fork>> more;
    each_record(mdb_.extents, [&](const uint8_t* r, size_t n) {
      if (n < 8 + 12 || r[0] < 7 || r[1] != 0x00 || be32(r + 2) != kCatalogFile) return;
      Fork part;
      take_extents(r + 8, part);
      more.emplace_back(be16(r + 6), std::move(part));
    });
    std::stable_sort(more.begin(), more.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [from, part] : more) {
      if (from != have) continue;
      for (const Extent& e : part.extents) {
        catalog.extents.push_back(e);
        have += e.count;
      }
      if (have * mdb_.block_bytes >= catalog.size) break;
    }
  }

  // Reads the whole catalog into folders_: each folder's entries with
  // their 8.3 names. A folder's number leads to its entries only from the
  // first record that gives it; another record giving it is listed but
  // cannot be entered, as is one giving a number of the file system's own
  // (below 16), so that every folder is reached by one path. False when the
  // catalog's header cannot be read.
  bool index() {
    Fork catalog = mdb_.catalog;
    overflow_extents(catalog);
    folders_.clear();
    std::unordered_set<uint32_t> given;
    bool ok = each_record(catalog, [&](const uint8_t* r, size_t n) {
      // The key: its length, a reserved byte, the parent, the name.
      size_t key = r[0] + size_t(1);
      if (key < 7 || r[6] > 31 || size_t(7) + r[6] > key) return;
      size_t at = (key + 1) & ~size_t(1);
      if (at >= n) return;
      const uint8_t* d = r + at;
      size_t len = n - at;
      uint32_t parent = be32(r + 2);
      bool folder = d[0] == kFolder;
      if (parent == kRootParent || !((folder && len >= kFolderBytes) || (d[0] == kFile && len >= kFileBytes)))
        return;
      DirEntry e{};
      e.long_name = mac::roman_to_utf8(r + 7, r[6]);
      uint32_t id = 0;
      if (folder) {
        id = be32(d + kFolderId);
        if (id < kFirstUser || !given.insert(id).second) id = 0;
        e.attrib = uint8_t(FA_DIREC | (be16(d + kFolderFinderFlags) & kInvisible ? FA_HIDDEN : 0));
        mac::set_date(be32(d + kFolderModified), e);
      } else {
        e.attrib = uint8_t((d[kFileFlags] & kLocked ? FA_RDONLY : 0) |
                           (be16(d + kFileFinderFlags) & kInvisible ? FA_HIDDEN : 0));
        uint64_t bytes = uint64_t(be32(d + kDataLength)) + be32(d + kResourceLength);
        e.fsize = uint32_t(std::min<uint64_t>(bytes, UINT32_MAX));
        mac::set_date(be32(d + kFileModified), e);
      }
      Folder& f = folders_[parent];
      f.entries.push_back(std::move(e));
      f.ids.push_back(id);
      f.types.push_back({d[kFileType], d[kFileType + 1], d[kFileType + 2], d[kFileType + 3]});
    });
    std::vector<const uint8_t*> types;
    for (auto& [id, f] : folders_) {
      types.clear();
      for (size_t i = 0; i < f.entries.size(); i++)
        types.push_back(f.entries[i].attrib & FA_DIREC ? nullptr : f.types[i].data());
      mac::name_entries(f.entries, types);
      f.types = {};
      for (size_t i = 0; i < f.entries.size(); i++)
        if (f.entries[i].attrib & FA_DIREC) f.directories.emplace(upper(f.entries[i].name), i);
    }
    indexed_ = ok;
    if (!ok) folders_.clear();
    return ok;
  }

  std::unique_ptr<Source> src_;
  Mdb mdb_;
  bool present_ = true;
  bool indexed_ = false;
  std::unordered_map<uint32_t, Folder> folders_;  // by the folder's number
};

}  // namespace

std::unique_ptr<Volume> probe_hfs(Medium& m) {
  Mdb mdb;
  if (!m.bytes || !read_mdb(*m.bytes, mdb)) return nullptr;
  return std::make_unique<HfsVolume>(std::move(m.bytes), mdb);
}

}  // namespace dos
