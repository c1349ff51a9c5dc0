// MFS volumes. Block 2 holds the master directory block, big-endian:
//   0x00  signature 0xD2D7     0x0C  files in the directory
//   0x0E  the directory's first block, 0x10 its length in blocks
//   0x12  allocation blocks    0x14  bytes an allocation block
//   0x1C  the first allocation block's 512-byte block
//   0x22  free allocation blocks
//   0x24  the volume's name, a Pascal string of at most 27 characters
// and after it the 12-bit map of the allocation blocks. The directory is
// a run of 512-byte blocks, each holding entries that never cross into the
// next; an entry is 51 bytes and its name, padded to an even length, and a
// zero first byte ends a block's entries. Finder folders are kept in the
// Desktop file, not in the file system: the files are listed flat.
#include "platform/drive/fs/mfs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/bytes.h"
#include "platform/drive/fs/macintosh.h"

namespace dos {
namespace {

constexpr uint64_t kMdb = 1024;
constexpr size_t kMdbBytes = 64;  // up to the map
constexpr size_t kBlock = 512;
constexpr size_t kEntry = 51;  // an entry before its name

// An entry's fields.
constexpr size_t kFlags = 0, kType = 2, kFinderFlags = 10, kDataLength = 24, kResourceLength = 34,
                 kModified = 46, kName = 50;
constexpr uint8_t kUsed = 0x80, kLocked = 0x01;
constexpr uint16_t kInvisible = 0x4000;

struct Mdb {
  uint16_t dir_start, dir_blocks, blocks, free;
  uint32_t block_bytes;
  uint8_t name[28];  // length and characters
};

// The master directory block of an MFS volume whose directory the source
// holds; false when there is none.
bool read_mdb(Source& src, Mdb& out) {
  uint8_t b[kMdbBytes];
  if (!src.read(kMdb, b, sizeof b) || be16(b) != 0xD2D7) return false;
  out.dir_start = be16(b + 0x0E), out.dir_blocks = be16(b + 0x10);
  out.blocks = be16(b + 0x12), out.block_bytes = be32(b + 0x14), out.free = be16(b + 0x22);
  std::memcpy(out.name, b + 0x24, sizeof out.name);
  uint64_t end = (uint64_t(out.dir_start) + out.dir_blocks) * kBlock;
  return out.block_bytes != 0 && out.block_bytes % kBlock == 0 && out.blocks != 0 && out.free <= out.blocks &&
         out.name[0] <= 27 && out.dir_start >= 3 && out.dir_blocks != 0 && end <= src.size();
}

class MfsVolume final : public Volume {
 public:
  MfsVolume(std::unique_ptr<Source> src, const Mdb& mdb) : src_(std::move(src)), mdb_(mdb) {}

  std::string filesystem() const override { return "MFS"; }

  // The one directory: the root. A directory block that cannot be read
  // ends the listing there.
  bool list(const DirPath& dir, std::vector<DirEntry>& out) override {
    out.clear();
    if (!present_ || !dir.empty()) return false;
    std::vector<const uint8_t*> types;
    std::vector<uint8_t> kept;  // the types, four bytes each
    uint8_t b[kBlock];
    for (unsigned k = 0; k < mdb_.dir_blocks; k++) {
      if (!src_->read((uint64_t(mdb_.dir_start) + k) * kBlock, b, sizeof b)) break;
      for (size_t at = 0; at + kEntry <= kBlock && b[at + kFlags] != 0;) {
        const uint8_t* e = b + at;
        size_t size = (kEntry + e[kName] + 1) & ~size_t(1);
        if (at + size > kBlock) break;
        at += size;
        if (!(e[kFlags] & kUsed)) continue;
        DirEntry d{};
        d.long_name = mac::roman_to_utf8(e + kName + 1, e[kName]);
        d.attrib = uint8_t((e[kFlags] & kLocked ? FA_RDONLY : 0) |
                           (be16(e + kFinderFlags) & kInvisible ? FA_HIDDEN : 0));
        uint64_t bytes = uint64_t(be32(e + kDataLength)) + be32(e + kResourceLength);
        d.fsize = uint32_t(std::min<uint64_t>(bytes, UINT32_MAX));
        mac::set_date(be32(e + kModified), d);
        out.push_back(std::move(d));
        kept.insert(kept.end(), e + kType, e + kType + 4);
      }
    }
    for (size_t i = 0; i < out.size(); i++) types.push_back(kept.data() + 4 * i);
    mac::name_entries(out, types);
    return true;
  }

  bool free_space(dfree& out) override {
    if (!present_) return false;
    mac::set_free(mdb_.free, mdb_.blocks, mdb_.block_bytes, out);
    return true;
  }

  std::string label() override { return present_ ? mac::roman_label(mdb_.name + 1, mdb_.name[0]) : ""; }

  // A disk changed in its drive: the volume is looked for again.
  void refresh() override {
    src_->reopen();
    Mdb mdb;
    present_ = read_mdb(*src_, mdb);
    if (present_) mdb_ = mdb;
  }

 private:
  std::unique_ptr<Source> src_;
  Mdb mdb_;
  bool present_ = true;
};

}  // namespace

std::unique_ptr<Volume> probe_mfs(Medium& m) {
  Mdb mdb;
  if (!m.bytes || !read_mdb(*m.bytes, mdb)) return nullptr;
  return std::make_unique<MfsVolume>(std::move(m.bytes), mdb);
}

}  // namespace dos
