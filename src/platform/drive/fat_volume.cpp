// The read-only drive over a FAT volume: directory search as DOS does it,
// and free space counted in the FAT.
#include "platform/drive/fat_volume.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/bytes.h"
#include "base/cp437.h"
#include "platform/drive/entry.h"
#include "platform/drive/shortname.h"

namespace dos::fat {
namespace {

constexpr uint32_t kRoot = 0;                // the root directory, whatever its kind
constexpr uint64_t kMaxDirBytes = 65536 * 32;  // DOS never lets a directory grow past this
constexpr size_t kWindow = 16384;             // bytes of the FAT kept at hand
// DOS names the current directory in 63 characters: no directory lies
// deeper than 32 levels. Deeper than that, a disk can only be lying.
constexpr size_t kDeepest = 32;

// The 8.3 name of a directory slot as DOS returns it: blanks trimmed, a dot
// before a non-empty extension, the 0x05 escape for a leading 0xE5. A byte
// no DOS puts in a name is shown as "_": a control byte, which must not
// reach the printer, and anything that would make the name a path ("\",
// "/", ":", "*", "?", or a dot anywhere but in the "." and ".." entries).
void short_name(const uint8_t* e, char* out) {
  static constexpr uint8_t kDots[2][11] = {{'.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
                                           {'.', '.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}};
  for (const uint8_t* d : kDots)
    if (!memcmp(e, d, 11)) {
      strcpy(out, d[1] == '.' ? ".." : ".");
      return;
    }
  auto put = [](uint8_t b) {
    return b < 0x20 || b == '\\' || b == '/' || b == ':' || b == '*' || b == '?' || b == '.' ? '_' : char(b);
  };
  int base = 8, ext = 3;
  while (base > 0 && e[base - 1] == ' ') base--;
  while (ext > 0 && e[8 + ext - 1] == ' ') ext--;
  int n = 0;
  for (int i = 0; i < base; i++) out[n++] = i == 0 && e[0] == 0x05 ? char(0xE5) : put(e[i]);
  if (ext) {
    out[n++] = '.';
    for (int i = 0; i < ext; i++) out[n++] = put(e[8 + i]);
  }
  out[n] = 0;
}

// The VFAT long name that the slots before a short entry spell, as Windows
// reads it: parts numbered from the last (marked 0x40) down to 1, each
// holding the checksum of the short name that follows them. A run that
// breaks off, skips a number or carries another checksum gives no name.
class LongName {
 public:
  // A slot that shows no entry: a long-name part, or anything else (a
  // deleted slot, a label), which ends the run.
  void slot(const uint8_t* e) {
    if (e[0] == 0xE5 || (e[11] & 0x3F) != 0x0F) {
      expect_ = parts_ = 0;
      return;
    }
    int ord = e[0] & 0x1F;
    if (e[0] & 0x40) {
      parts_ = expect_ = ord > 20 ? 0 : ord;  // 20 parts hold 255 characters
      sum_ = e[13];
    }
    if (expect_ == 0 || ord != expect_ || e[13] != sum_) {
      expect_ = parts_ = 0;
      return;
    }
    static constexpr int kAt[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    for (int i = 0; i < 13; i++) units_[(ord - 1) * 13 + i] = le16(e + kAt[i]);
    expect_--;
  }

  // The long name of the short entry e as UTF-8 ("" when it has none); the
  // run is used up.
  std::string take(const uint8_t* e) {
    std::string out;
    int n = expect_ == 0 ? parts_ * 13 : 0;
    expect_ = parts_ = 0;
    uint8_t sum = 0;
    for (int i = 0; i < 11; i++) sum = uint8_t(((sum & 1) << 7) + (sum >> 1) + e[i]);
    if (n == 0 || sum != sum_) return out;
    for (int i = 0; i < n && units_[i] != 0; i++) {
      char32_t u = units_[i];
      if (u >= 0xD800 && u < 0xDC00 && i + 1 < n && units_[i + 1] >= 0xDC00 && units_[i + 1] < 0xE000)
        u = 0x10000 + ((u - 0xD800) << 10) + (units_[++i] - 0xDC00);
      else if (u >= 0xD800 && u < 0xE000)
        u = 0xFFFD;  // half of a pair
      append_utf8(out, u);
    }
    return out;
  }

 private:
  uint16_t units_[20 * 13];
  int parts_ = 0;   // parts of the run, when it is whole
  int expect_ = 0;  // the number of the part to come; 0 when none is
  uint8_t sum_ = 0;
};

class FatVolume final : public Volume {
 public:
  FatVolume(std::unique_ptr<Source> src, const Layout& l) : src_(std::move(src)), l_(l) {}

  std::string filesystem() const override { return "FAT" + std::to_string(l_.type); }

  bool list(const DirPath& dir, std::vector<DirEntry>& out) override {
    out.clear();
    uint32_t at;
    if (!present_ || dir.size() > kDeepest || !resolve(dir, at)) return false;
    LongName lfn;
    if (!scan(at, [&](const uint8_t* e) {
          DirEntry d;
          if (!entry(e, d)) {
            lfn.slot(e);
            return true;
          }
          d.long_name = lfn.take(e);
          out.push_back(std::move(d));
          return true;
        }) ||
        !distinct_subdirectories(out)) {
      out.clear();
      return false;
    }
    return true;
  }

  // The record's fields are 16 bits and a cluster's bytes are multiplied in
  // 16 bits: a volume with more free clusters than that reports clusters of
  // twice the sectors until the count fits, as later DOS did for big disks,
  // and clusters of 64 KiB count as twice as many of 32 KiB. The figure is
  // then within one reported cluster of the truth, at most 65,535 clusters
  // of 32 KiB.
  bool free_space(dfree& out) override {
    if (!present_ || (!free_known_ && !count_free())) return false;
    uint64_t spc = l_.spc, avail = free_, total = l_.clusters;
    for (; l_.bps * spc > 32768 && spc > 1; spc /= 2) avail *= 2, total *= 2;
    for (; avail > 65535 && l_.bps * spc * 2 <= 32768; spc *= 2) avail /= 2, total /= 2;
    out.df_avail = uint16_t(std::min<uint64_t>(avail, 65535));
    out.df_total = uint16_t(std::min<uint64_t>(total, 65535));
    out.df_bsec = uint16_t(l_.bps);
    out.df_sclus = uint16_t(spc);
    return true;
  }

  // A floppy may have been changed in its drive: the volume is looked for
  // again; without one the drive holds no disk until the next refresh.
  void refresh() override {
    free_known_ = false;
    owner_.clear();
    win_.clear();
    win_at_ = 0;
    src_->reopen();
    Layout l;
    present_ = find_volume(*src_, l);
    if (present_) l_ = l;
  }

  // The root's first label slot; long-name slots carry the label bit too.
  std::string label() override {
    DirEntry d;
    return label_entry(d) ? std::string(d.name) : std::string();
  }

  bool label_entry(DirEntry& out) override {
    bool found = false;
    if (!present_) return false;
    scan(kRoot, [&](const uint8_t* e) {
      uint8_t attr = e[11];
      if (e[0] == 0xE5 || (attr & 0x3F) == 0x0F || !(attr & FA_LABEL)) return true;
      std::string text;
      for (int i = 0; i < 11; i++) {
        uint8_t b = i == 0 && e[0] == 0x05 ? 0xE5 : e[i];
        text += char(b < 0x20 ? '_' : b);
      }
      while (!text.empty() && text.back() == ' ') text.pop_back();
      out = DirEntry{};
      text.copy(out.name, sizeof out.name - 1);
      out.attrib = attr;
      out.ftime = le16(e + 22);
      out.fdate = le16(e + 24);
      found = !text.empty();
      return false;
    });
    return found;
  }

  // The serial number of the extended boot record (signature 0x29), as
  // DIR shows it; a DOS 1.x disk, or one before DOS 4, has none.
  std::string serial() override {
    uint8_t b[4 + 1];
    uint64_t sig = l_.type == 32 ? 0x42 : 0x26;
    if (!present_ || !read(l_.base + sig, b, sizeof b) || b[0] != 0x29) return "";
    uint32_t v = le32(b + 1);
    char text[10];
    std::snprintf(text, sizeof text, "%04X-%04X", unsigned(v >> 16), unsigned(v & 0xFFFF));
    return text;
  }

 private:
  bool read(uint64_t off, void* buf, size_t n) {
    return off <= l_.end && n <= l_.end - off && src_->read(off, buf, n);
  }

  // The FAT's entry for cluster c (2 .. clusters + 1).
  bool fat_entry(uint32_t c, uint32_t& v) {
    uint64_t off = l_.type == 12 ? c + c / 2 : uint64_t(c) * (l_.type / 8);
    size_t n = l_.type == 32 ? 4 : 2;
    if (off + n > l_.fat_bytes) return false;
    uint8_t b[4];
    if (off >= win_at_ && off + n <= win_at_ + win_.size()) {
      memcpy(b, win_.data() + (off - win_at_), n);
    } else {
      uint64_t at = off / kWindow * kWindow;
      size_t len = size_t(std::min<uint64_t>(kWindow, l_.fat_bytes - at));
      win_.resize(len);
      if (!read(l_.fat + at, win_.data(), len)) {
        win_.clear();
        return false;
      }
      win_at_ = at;
      if (off + n <= at + len) {
        memcpy(b, win_.data() + (off - at), n);
      } else if (!read(l_.fat + off, b, n)) {  // an entry across the window's end
        return false;
      }
    }
    if (l_.type == 12) v = c & 1 ? le16(b) >> 4 : le16(b) & 0xFFF;
    else if (l_.type == 16) v = le16(b);
    else v = le32(b) & 0x0FFFFFFF;
    return true;
  }

  // Counts the free clusters, a window of the FAT at a time.
  bool count_free() {
    uint32_t n = 0, v;
    for (uint32_t c = 2; c < l_.clusters + 2;) {
      if (!fat_entry(c, v)) return false;  // brings c's part of the FAT in
      if (l_.type == 12) {
        // Two entries in every three bytes; those the window holds whole
        // are counted straight from it.
        const uint8_t* w = win_.data();
        uint64_t end = win_at_ + win_.size();
        for (; c < l_.clusters + 2 && c % 2 == 0 && c + c / 2 + 3 <= end; c += 2) {
          const uint8_t* p = w + (c + c / 2 - win_at_);
          n += (p[0] | (p[1] & 0x0F) << 8) == 0;
          n += c + 1 < l_.clusters + 2 && ((p[1] >> 4) | p[2] << 4) == 0;
        }
        if (c < l_.clusters + 2 && fat_entry(c, v)) {  // one at the window's end
          n += v == 0;
          c++;
        }
        continue;
      }
      size_t w = l_.type / 8;
      uint64_t last = (win_at_ + win_.size()) / w;  // first cluster past the window
      for (; c < l_.clusters + 2 && c < last; c++) {
        const uint8_t* p = win_.data() + (uint64_t(c) * w - win_at_);
        n += (w == 2 ? le16(p) : le32(p) & 0x0FFFFFFF) == 0;
      }
    }
    free_ = n;
    free_known_ = true;
    return true;
  }

  bool end_of_chain(uint32_t v) const {
    return v >= (l_.type == 12 ? 0xFF8u : l_.type == 16 ? 0xFFF8u : 0x0FFFFFF8u);
  }
  bool valid_cluster(uint32_t c) const { return c >= 2 && c - 2 < l_.clusters; }

  // Hands every slot of a directory, in disk order, to fn until the end
  // marker, the end of the directory, or fn returns false. False when the
  // directory cannot be read: a broken, looping or over-long chain, or a
  // failed read.
  bool scan(uint32_t dir, const std::function<bool(const uint8_t*)>& fn) {
    if (dir == kRoot && l_.type != 32) {
      buf_.resize(l_.bps);
      for (uint32_t i = 0; i < l_.root_entries; i++) {
        uint32_t k = i % (l_.bps / 32);
        if (k == 0 && !read(l_.root + uint64_t(i) * 32, buf_.data(), l_.bps)) return false;
        const uint8_t* e = buf_.data() + k * 32;
        if (e[0] == 0 || !fn(e)) return true;
      }
      return true;
    }
    uint64_t cbytes = uint64_t(l_.bps) * l_.spc;
    uint64_t limit = std::min<uint64_t>(l_.clusters, (kMaxDirBytes + cbytes - 1) / cbytes);
    uint32_t c = dir == kRoot ? l_.root_cluster : dir;
    buf_.resize(cbytes);
    // Brent's cycle check: a loop is caught within twice its length.
    uint32_t mark = 0;
    uint64_t power = 1, lam = 0;
    for (uint64_t n = 0;; n++) {
      if (n >= limit || !valid_cluster(c) || c == mark) return false;
      if (lam++ == power) mark = c, power *= 2, lam = 1;
      if (!read(l_.data + uint64_t(c - 2) * cbytes, buf_.data(), cbytes)) return false;
      for (uint64_t k = 0; k < cbytes; k += 32) {
        const uint8_t* e = buf_.data() + k;
        if (e[0] == 0 || !fn(e)) return true;
      }
      uint32_t next;
      if (!fat_entry(c, next)) return false;
      if (end_of_chain(next)) return true;
      c = next;
    }
  }

  // The entry a slot shows in a search; false for free, deleted, long-name
  // and volume-label slots.
  static bool entry(const uint8_t* e, DirEntry& d) {
    uint8_t attr = e[11];
    if (e[0] == 0 || e[0] == 0xE5 || (attr & 0x3F) == 0x0F || (attr & FA_LABEL)) return false;
    short_name(e, d.name);
    d.attrib = attr;
    d.ftime = le16(e + 22);
    d.fdate = le16(e + 24);
    d.fsize = le32(e + 28);
    return true;
  }

  // False when two subdirectories share a name (as DOS compares names, the
  // way a path is looked up): the second can never be entered by its name,
  // and a walk would go into the first once for each of them, a tree of
  // such directories without end.
  static bool distinct_subdirectories(const std::vector<DirEntry>& es) {
    std::vector<std::string> names;
    for (const DirEntry& d : es) {
      std::string_view n(d.name);
      if (!(d.attrib & FA_DIREC) || n == "." || n == "..") continue;
      std::string u(n);
      for (char& ch : u) ch = char(dos_upper(static_cast<unsigned char>(ch)));
      names.push_back(std::move(u));
    }
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) == names.end();
  }

  uint32_t first_cluster(const uint8_t* e) const {
    return le16(e + 26) | (l_.type == 32 ? uint32_t(le16(e + 20)) << 16 : 0);
  }

  // The first cluster of a directory given by its path from the root ("."
  // and ".." taken as names, the way DOS folds them). False when a component
  // is missing, is not a directory, points outside the volume, leads back
  // to a directory already on the path, or is cross-linked: its first
  // cluster was first reached through another directory entry, so that the
  // same directory would be walked once for each path to it.
  bool resolve(const DirPath& path, uint32_t& at) {
    std::vector<std::string> names;
    for (const std::string& p : path) {
      if (p == ".") continue;
      if (p == "..") {
        if (names.empty()) return false;
        names.pop_back();
        continue;
      }
      names.push_back(p);
    }
    std::vector<uint32_t> seen{kRoot};
    at = kRoot;
    for (const std::string& want : names) {
      uint32_t found = 0;
      bool ok = false;
      Owner by{at, {}};
      if (!scan(at, [&](const uint8_t* e) {
            DirEntry d;
            if (!entry(e, d) || !(d.attrib & FA_DIREC) || !same_dos_name(d.name, want.c_str())) return true;
            found = first_cluster(e);
            memcpy(by.name, d.name, sizeof by.name);
            ok = true;
            return false;
          }))
        return false;
      if (!ok || !valid_cluster(found)) return false;
      if (l_.type == 32 && found == l_.root_cluster) found = kRoot;
      if (std::find(seen.begin(), seen.end(), found) != seen.end()) return false;
      auto [it, first] = owner_.try_emplace(found, by);
      if (!first && !(it->second == by)) return false;
      seen.push_back(found);
      at = found;
    }
    return true;
  }

  // The directory entry that first led to a directory's first cluster: the
  // directory holding it and its name. One path from the root leads to
  // each, as long as the disk is not changed.
  struct Owner {
    uint32_t parent;
    char name[13];
    bool operator==(const Owner& o) const { return parent == o.parent && !strcmp(name, o.name); }
  };

  std::unique_ptr<Source> src_;
  Layout l_;
  std::unordered_map<uint32_t, Owner> owner_;  // by first cluster
  std::vector<uint8_t> buf_;  // one cluster, or one sector of the fixed root
  std::vector<uint8_t> win_;  // the FAT from byte win_at_
  uint64_t win_at_ = 0;
  bool present_ = true;
  bool free_known_ = false;
  uint32_t free_ = 0;
};

}  // namespace

std::unique_ptr<Volume> make_volume(std::unique_ptr<Source> src, const Layout& l) {
  return std::make_unique<FatVolume>(std::move(src), l);
}

}  // namespace dos::fat
