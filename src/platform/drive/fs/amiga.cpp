// AmigaDOS volumes, read-only. A disk is blocks of 512 bytes whose fields
// are big-endian longs: two boot blocks ("DOS" and a byte of flags: 1 the
// fast file system, 2 international case folding, 4 the directory cache,
// 6 and 7 long names), and the root block in the middle of the disk. Each
// directory, the root too, is a block whose table of 72 hash chains leads
// to the header blocks of its entries, a block each: files, directories
// and links, with their names, dates, protection bits and, for a file, its
// size. The bitmap blocks the root names hold a bit for each block from
// the third on, set while the block is free.
//
// A directory lists its entries as AmigaDOS goes through them: chain by
// chain in the order of the table, each chain from its head. Links are
// passed over: a hard link is another name of a file or directory listed
// where it lies, and a soft link holds only a path. The directory cache's
// blocks repeat what the hash chains hold and are not read.
//
// Nothing read from the disk is trusted: a block number is checked against
// the disk before it is read, an entry's block must carry its own number,
// its directory's and a sound checksum, and a chain ends at the first
// block that breaks these rules or that the listing has met already, so no
// directory lists more entries than the disk has blocks.
#include "platform/drive/fs/amiga.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/bytes.h"
#include "base/cp437.h"
#include "platform/drive/shortname.h"

namespace dos {
namespace {

constexpr uint32_t kBlock = 512;
constexpr uint32_t kHashSize = 72;  // chains in a directory block of 512 bytes
constexpr uint32_t kReserved = 2;   // the boot blocks, which the bitmap leaves out
// An HD floppy of 84 cylinders has 3696 blocks: a disk of more than twice
// that is no floppy.
constexpr uint32_t kMostBlocks = 8192;
// DOS names the current directory in 63 characters: no directory it can
// reach lies deeper than 32 levels.
constexpr size_t kDeepest = 32;

// Block types and secondary types.
constexpr uint32_t kHeader = 2;
constexpr uint32_t kRoot = 1, kUserDir = 2, kFile = uint32_t(-3);
constexpr uint32_t kLinkFile = uint32_t(-4), kLinkDir = 4, kSoftLink = 3;

// Fields of a header block, by byte offset.
constexpr size_t kOwnKey = 4, kTableSize = 12, kTable = 24;
constexpr size_t kBitmapPages = 0x13C, kPages = 25;  // the root names them
static_assert(kMostBlocks - kReserved <= kPages * (kBlock - 4) * 8, "a floppy needs no bitmap extension block");
constexpr size_t kProtect = 0x140, kByteSize = 0x144;
constexpr size_t kDate = 0x1A4, kName = 0x1B0, kMaxName = 30;
// With long names the name (and the comment after it) takes the comment's
// place, 112 bytes, and the date follows them.
constexpr size_t kLongName = 0x148, kLongDate = 0x1B8, kMaxLongName = 107;
constexpr size_t kHashChain = 0x1F0, kParent = 0x1F4, kSecType = 0x1FC;

// Protection bits: set, they forbid deleting and writing (as the other
// two do executing and reading); archived is set once a file is backed up,
// hidden hides it from listings.
constexpr uint32_t kNoDelete = 1, kNoWrite = 4, kArchived = 0x10, kHidden = 0x80;

uint32_t field(const uint8_t* b, size_t off) { return be32(b + off); }

// A block whose longs add up to 0, as every header, extension and bitmap
// block's do with their checksum.
bool sound(const uint8_t* b) {
  uint32_t sum = 0;
  for (size_t i = 0; i < kBlock; i += 4) sum += be32(b + i);
  return sum == 0;
}

struct Layout {
  uint32_t blocks = 0;  // of the file system, boot blocks included
  uint32_t root = 0;
  uint8_t flags = 0;  // the boot block's fourth byte
};

// Finds the file system on a disk: "DOS" and a known kind in the boot
// block, and a root block, sound, with its table of 72 chains. The root
// lies in the middle of the disk, at block (2 + last) / 2: 880 on a DD
// disk, 1760 on an HD one. An image of more tracks than its disk was
// formatted with keeps it at 880 or 1760, and so does one cut short after
// it, whose missing blocks read as read errors.
bool find_layout(Source& src, Layout& out) {
  uint64_t n = src.size() / kBlock;
  uint8_t boot[4];
  if (n < 2 * kReserved || n > kMostBlocks || !src.read(0, boot, sizeof boot) || std::memcmp(boot, "DOS", 3) != 0 ||
      boot[3] > 7)
    return false;
  const uint32_t middle = uint32_t((n + 1) / 2);
  uint8_t b[kBlock];
  for (uint32_t root : {middle, 880u, 1760u}) {
    uint64_t blocks = root == middle ? n : 2 * uint64_t(root);
    if (!src.read(uint64_t(root) * kBlock, b, kBlock)) continue;
    if (field(b, 0) != kHeader || field(b, kTableSize) != kHashSize || field(b, kSecType) != kRoot || !sound(b))
      continue;
    out = Layout{uint32_t(blocks), root, boot[3]};
    return true;
  }
  return false;
}

// The date of an AmigaDOS date stamp (days since 1 January 1978, minutes,
// ticks of 1/50 s) as DOS packs it. A stamp before 1980, which DOS cannot
// hold, is what an Amiga without a battery clock writes (its clock starts
// at 1 January 1978 each time it is switched on): it is no date, as one
// after 2107 or one whose minutes or ticks run past their day or minute is
// none.
void put_date(const uint8_t* p, DirEntry& e) {
  uint32_t days = be32(p), mins = be32(p + 4), ticks = be32(p + 8);
  e.dated = false;
  if (days < 2 * 365 || mins >= 24 * 60 || ticks >= 60 * 50) return;  // 1978 and 1979
  // The Gregorian date of day z from 1 March 2000, as H. Hinnant's
  // civil_from_days finds it; 1 January 1978 is day -8095.
  int64_t z = int64_t(days) - 8095;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t day = doy - (153 * mp + 2) / 5 + 1;
  int64_t month = mp < 10 ? mp + 3 : mp - 9;
  int64_t year = yoe + era * 400 + 2000 + (month <= 2);
  if (year > 2107) return;
  e.dated = true;
  e.fdate = uint16_t((year - 1980) << 9 | month << 5 | day);
  e.ftime = uint16_t((mins / 60) << 11 | (mins % 60) << 5 | ticks / 100);
}

class AmigaVolume final : public Volume {
 public:
  AmigaVolume(std::unique_ptr<Source> src, const Layout& l) : src_(std::move(src)), l_(l) {}

  std::string filesystem() const override { return l_.flags & 1 ? "AmigaDOS FFS" : "AmigaDOS OFS"; }

  bool list(const DirPath& dir, std::vector<DirEntry>& out) override {
    out.clear();
    uint32_t at;
    if (!present_ || !resolve(dir, at) || !entries(at, items_)) return false;
    for (Item& it : items_) out.push_back(std::move(it.entry));
    return true;
  }

  // The bitmap's free blocks, as blocks of 512 bytes; false when a bitmap
  // block the disk needs is missing, outside the disk or not sound.
  bool free_space(dfree& out) override {
    const uint8_t* root = present_ ? block(l_.root) : nullptr;
    if (!root) return false;
    const uint32_t bits = l_.blocks - kReserved, per = (kBlock - 4) * 8;
    uint32_t free = 0;
    for (uint32_t page = 0; page * per < bits; page++) {
      const uint8_t* map = block(field(root, kBitmapPages + 4 * page));
      if (!map || !sound(map)) return false;
      for (uint32_t k = 0; k < per / 32 && page * per + k * 32 < bits; k++) {
        uint32_t word = field(map, 4 + 4 * k), left = bits - page * per - k * 32;
        if (left < 32) word &= (1u << left) - 1;
        free += uint32_t(std::popcount(word));
      }
    }
    out.df_avail = uint16_t(free);
    out.df_total = uint16_t(l_.blocks);
    out.df_bsec = kBlock;
    out.df_sclus = 1;
    return true;
  }

  // The root block's name, ISO 8859-1 in code page 437: a character the
  // code page lacks, or a control, shows as "_".
  std::string label() override {
    std::string out;
    const uint8_t* root = present_ ? block(l_.root) : nullptr;
    if (!root) return out;
    size_t len = std::min<size_t>(root[kName], kMaxName);
    for (size_t i = 0; i < len && root[kName + 1 + i] != 0; i++) {
      uint8_t c = root[kName + 1 + i];
      int code = c < 0x20 || (c >= 0x7F && c < 0xA0) ? -1 : unicode_to_cp437(c);
      out += code < 0 ? '_' : char(code);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }

  // A floppy may have been changed: its file system is looked for again.
  void refresh() override {
    cache_.reset();
    state_.clear();
    seen_.clear();
    dirs_.clear();
    src_->reopen();
    Layout l;
    present_ = find_layout(*src_, l);
    if (present_) l_ = l;
  }

 private:
  struct Item {
    uint32_t block;
    DirEntry entry;
  };
  enum : uint8_t { unread, held, failed };

  // Block n of the disk, read once; null when it lies outside the file
  // system or cannot be read.
  const uint8_t* block(uint32_t n) {
    if (n >= l_.blocks) return nullptr;
    if (state_.empty()) {
      state_.assign(l_.blocks, unread);
      cache_ = std::make_unique_for_overwrite<uint8_t[]>(size_t(l_.blocks) * kBlock);
    }
    uint8_t* b = cache_.get() + size_t(n) * kBlock;
    if (state_[n] == unread) state_[n] = src_->read(uint64_t(n) * kBlock, b, kBlock) ? held : failed;
    return state_[n] == held ? b : nullptr;
  }

  // The entry an entry block of directory dir shows, with its name as
  // AmigaDOS keeps it (ISO 8859-1, made UTF-8).
  Item item(uint32_t n, const uint8_t* e, bool dir) const {
    Item it{n, DirEntry{}};
    DirEntry& d = it.entry;
    bool long_names = l_.flags >= 6;
    const uint8_t* name = e + (long_names ? kLongName : kName);
    size_t len = std::min<size_t>(name[0], long_names ? kMaxLongName : kMaxName);
    for (size_t i = 1; i <= len && name[i] != 0; i++) append_utf8(d.long_name, name[i]);
    uint32_t protect = field(e, kProtect);
    if (dir) {
      d.attrib = FA_DIREC;
    } else {
      d.attrib = (protect & kArchived ? 0 : FA_ARCH) | (protect & (kNoDelete | kNoWrite) ? FA_RDONLY : 0);
      d.fsize = field(e, kByteSize);
    }
    if (protect & kHidden) d.attrib |= FA_HIDDEN;
    put_date(e + (long_names ? kLongDate : kDate), d);
    return it;
  }

  // The files and directories of the directory whose block is dir, each
  // with its short name; false when that block cannot be read.
  bool entries(uint32_t dir, std::vector<Item>& out) {
    out.clear();
    const uint8_t* d = block(dir);
    if (!d) return false;
    if (seen_.size() != l_.blocks || ++mark_ == 0) {
      seen_.assign(l_.blocks, 0);
      mark_ = 1;
    }
    for (uint32_t slot = 0; slot < kHashSize; slot++) {
      for (uint32_t n = field(d, kTable + 4 * slot); n != 0;) {
        if (n < kReserved || n >= l_.blocks || seen_[n] == mark_) break;
        seen_[n] = mark_;
        const uint8_t* e = block(n);
        if (!e || field(e, 0) != kHeader || field(e, kOwnKey) != n || field(e, kParent) != dir || !sound(e)) break;
        uint32_t type = field(e, kSecType);
        if (type == kFile || type == kUserDir)
          out.push_back(item(n, e, type == kUserDir));
        else if (type != kLinkFile && type != kLinkDir && type != kSoftLink)
          break;
        n = field(e, kHashChain);
      }
    }
    views_.clear();
    for (const Item& it : out) views_.emplace_back(it.entry.long_name);
    assign_short_names(views_, shorts_);
    for (size_t i = 0; i < out.size(); i++) std::memcpy(out[i].entry.name, shorts_[i].data(), sizeof out[i].entry.name);
    return true;
  }

  // The block of the directory a path of short names leads to. Every
  // directory's block names its parent, so no path can lead back to a
  // directory above it.
  bool resolve(const DirPath& path, uint32_t& at) {
    if (path.size() > kDeepest) return false;
    at = l_.root;
    std::string key;
    for (const std::string& want : path) {
      key += '\\';
      key += want;
      if (auto it = dirs_.find(key); it != dirs_.end()) {
        at = it->second;
        continue;
      }
      if (!entries(at, scratch_)) return false;
      auto it = std::find_if(scratch_.begin(), scratch_.end(), [&](const Item& i) {
        return (i.entry.attrib & FA_DIREC) && same_dos_name(i.entry.name, want.c_str());
      });
      if (it == scratch_.end()) return false;
      at = it->block;
      dirs_.emplace(key, at);
    }
    return true;
  }

  std::unique_ptr<Source> src_;
  Layout l_;
  bool present_ = true;
  std::unique_ptr<uint8_t[]> cache_;  // the blocks read, at their places
  std::vector<uint8_t> state_;  // of each block: only those held are in cache_
  std::vector<uint32_t> seen_;  // the blocks the listing under way has met: those marked mark_
  uint32_t mark_ = 0;
  std::unordered_map<std::string, uint32_t> dirs_;  // directories found, by path
  // Scratch reused from one listing to the next.
  std::vector<Item> items_, scratch_;
  std::vector<std::string_view> views_;
  std::vector<ShortName> shorts_;
};

}  // namespace

std::unique_ptr<Volume> probe_amiga(Medium& m) {
  Layout l;
  if (!m.bytes || !find_layout(*m.bytes, l)) return nullptr;
  return std::make_unique<AmigaVolume>(std::move(m.bytes), l);
}

}  // namespace dos
