// Amiga floppies for the AmigaDOS tests, written block by block as the
// Amiga's own file system lays them out (there is no ADF writer to make
// them with): the boot block, the root block in the middle of the disk,
// the bitmap after it, file headers, extension blocks and data blocks (with
// the 24-byte header of the old file system's), directories with hash
// tables of 72 chains, hard and soft links, the directory cache's blocks,
// and the long-name layout of DOS\6 and DOS\7. Every block carries its
// checksum. unadf reads what this writes; the tests check that first.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace fjtest::adf {

constexpr uint32_t kBlock = 512;
constexpr uint32_t kHashSize = 72;
constexpr uint32_t kDdBlocks = 1760;  // 80 cylinders, 2 heads, 11 blocks a track
constexpr uint32_t kHdBlocks = 3520;  // 22 a track

inline uint32_t get32(const std::vector<uint8_t>& d, size_t at) {
  return uint32_t(d.at(at)) << 24 | uint32_t(d.at(at + 1)) << 16 | uint32_t(d.at(at + 2)) << 8 | d.at(at + 3);
}
inline void put32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) d.at(at + size_t(i)) = uint8_t(v >> (24 - 8 * i));
}

// An AmigaDOS date stamp: days since 1 January 1978, minutes since
// midnight, ticks of a fiftieth of a second.
struct Stamp {
  uint32_t days = 0, mins = 0, ticks = 0;
};
// The stamp of a date and time of the Gregorian calendar.
inline Stamp stamp(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  auto days_from_civil = [](int yy, int mm, int dd) {  // days since 1970-01-01
    yy -= mm <= 2;
    int era = (yy >= 0 ? yy : yy - 399) / 400;
    int yoe = yy - era * 400;
    int doy = (153 * (mm + (mm > 2 ? -3 : 9)) + 2) / 5 + dd - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
  };
  return Stamp{uint32_t(days_from_civil(y, mo, d) - days_from_civil(1978, 1, 1)), uint32_t(h * 60 + mi),
               uint32_t(s * 50)};
}

// What a directory holds: files, directories and links.
struct Node {
  enum Kind { file, dir, hard_link, soft_link } kind = file;
  std::string name;  // ISO 8859-1
  std::string data;  // a file's bytes
  std::string target;  // a hard link's target ("/dir/file"), a soft link's path
  Stamp when = stamp(1993, 6, 1, 12, 0, 0);
  uint32_t protect = 0;  // ----RWED all allowed
  std::string comment;
  std::vector<Node> children;
};
inline Node file(std::string name, std::string data, Stamp when = stamp(1993, 6, 1, 12, 0, 0)) {
  Node n;
  n.name = std::move(name);
  n.data = std::move(data);
  n.when = when;
  return n;
}
inline Node dir(std::string name, std::vector<Node> children, Stamp when = stamp(1993, 6, 1, 12, 0, 0)) {
  Node n;
  n.kind = Node::dir;
  n.name = std::move(name);
  n.children = std::move(children);
  n.when = when;
  return n;
}
inline Node link(Node::Kind kind, std::string name, std::string target) {
  Node n;
  n.kind = kind;
  n.name = std::move(name);
  n.target = std::move(target);
  return n;
}

struct Options {
  uint8_t flags = 0;  // DOS\flags: 1 FFS, 2 INTL, 4 directory cache; 6 and 7 long names
  bool hd = false;
  uint32_t blocks = 0;  // else DD's or HD's: a disk of other cylinders
  std::string label = "Empty";
  Stamp when = stamp(1993, 5, 1, 9, 30, 0);
};

// A written disk: its bytes, and where its blocks went.
struct Disk {
  std::vector<uint8_t> bytes;
  uint32_t blocks = 0, root = 0, bitmap = 0;
  uint32_t free = 0;  // blocks no entry uses, as the writer counted them
  std::map<std::string, uint32_t> header;  // "/" for the root, "/dir/file": the entry's block
  size_t at(uint32_t block, size_t off = 0) const { return size_t(block) * kBlock + off; }
};

// The checksum of the block at the field at off: the longs summed to 0.
inline void sign(Disk& d, uint32_t block, size_t off = 20) {
  put32(d.bytes, d.at(block, off), 0);
  uint32_t sum = 0;
  for (size_t i = 0; i < kBlock; i += 4) sum += get32(d.bytes, d.at(block, i));
  put32(d.bytes, d.at(block, off), uint32_t(-sum));
}

// The boot block's checksum: the 256 longs added with carry, then inverted.
inline void sign_boot(Disk& d) {
  put32(d.bytes, 4, 0);
  uint32_t sum = 0;
  for (size_t i = 0; i < 2 * kBlock; i += 4) {
    uint32_t v = get32(d.bytes, i);
    sum += v;
    if (sum < v) sum++;
  }
  put32(d.bytes, 4, ~sum);
}

// The hash of a name, as AmigaDOS chooses its chain: INTL folds the
// accented small letters of ISO 8859-1 as well as a to z.
inline uint32_t hash(const std::string& name, bool intl) {
  uint32_t h = uint32_t(name.size());
  for (unsigned char c : name) {
    if ((c >= 'a' && c <= 'z') || (intl && c >= 0xE0 && c <= 0xFE && c != 0xF7)) c = uint8_t(c - 32);
    h = (h * 13 + c) & 0x7FF;
  }
  return h % kHashSize;
}

class Writer {
 public:
  explicit Writer(const Options& o) : o_(o) {
    d_.blocks = o.blocks ? o.blocks : o.hd ? kHdBlocks : kDdBlocks;
    d_.bytes.assign(size_t(d_.blocks) * kBlock, 0);
    d_.root = d_.blocks / 2;
    d_.bitmap = d_.root + 1;
    used_.assign(d_.blocks, false);
    used_[0] = used_[1] = used_[d_.root] = used_[d_.bitmap] = true;
    next_ = d_.bitmap + 1;
  }

  Disk write(const std::vector<Node>& root) {
    // The boot block.
    d_.bytes[0] = 'D', d_.bytes[1] = 'O', d_.bytes[2] = 'S', d_.bytes[3] = o_.flags;
    put32(d_.bytes, 8, 880);
    sign_boot(d_);
    d_.header["/"] = d_.root;
    write_dir(d_.root, "", root);
    // The root block.
    uint32_t r = d_.root;
    put32(d_.bytes, d_.at(r, 0), 2);
    put32(d_.bytes, d_.at(r, 12), kHashSize);
    put32(d_.bytes, d_.at(r, 0x138), 0xFFFFFFFF);
    put32(d_.bytes, d_.at(r, 0x13C), d_.bitmap);
    put_stamp(d_.at(r, 0x1A4), o_.when);
    put_bstr(d_.at(r, 0x1B0), o_.label, 30);
    put_stamp(d_.at(r, 0x1D8), o_.when);
    put_stamp(d_.at(r, 0x1E4), o_.when);
    put32(d_.bytes, d_.at(r, 0x1FC), 1);
    sign(d_, r);
    // The bitmap: a set bit for each free block from block 2 on.
    for (uint32_t b = 2; b < d_.blocks; b++)
      if (!used_[b]) {
        size_t at = d_.at(d_.bitmap, 4 + (b - 2) / 32 * 4);
        put32(d_.bytes, at, get32(d_.bytes, at) | 1u << ((b - 2) % 32));
      }
    sign(d_, d_.bitmap, 0);
    d_.free = free_blocks();
    return d_;
  }

  uint32_t free_blocks() const {
    uint32_t n = 0;
    for (uint32_t b = 2; b < d_.blocks; b++) n += !used_[b];
    return n;
  }

 private:
  bool long_names() const { return o_.flags >= 6; }
  bool intl() const { return o_.flags >= 2; }

  // The next free block: upwards from the root, then from block 2.
  uint32_t alloc() {
    for (uint32_t k = 0; k < d_.blocks; k++, next_++) {
      if (next_ >= d_.blocks) next_ = 2;
      if (!used_[next_]) {
        used_[next_] = true;
        return next_++;
      }
    }
    throw std::runtime_error("adf: the disk is full");
  }

  void put_stamp(size_t at, const Stamp& s) {
    put32(d_.bytes, at, s.days);
    put32(d_.bytes, at + 4, s.mins);
    put32(d_.bytes, at + 8, s.ticks);
  }
  void put_bstr(size_t at, const std::string& s, size_t most) {
    if (s.size() > most) throw std::runtime_error("adf: too long: " + s);
    d_.bytes.at(at) = uint8_t(s.size());
    for (size_t i = 0; i < s.size(); i++) d_.bytes.at(at + 1 + i) = uint8_t(s[i]);
  }

  // What every entry's block holds: its protection, comment, date, name,
  // parent and secondary type, in the layout of the disk's kind.
  void put_entry(uint32_t b, const Node& n, uint32_t parent, int32_t sec_type) {
    put32(d_.bytes, d_.at(b, 0), 2);
    put32(d_.bytes, d_.at(b, 4), b);
    put32(d_.bytes, d_.at(b, 0x140), n.protect);
    if (long_names()) {
      // The name and the comment share 112 bytes; the date follows them.
      put_bstr(d_.at(b, 0x148), n.name, 107);
      if (n.name.size() + n.comment.size() + 2 > 112) throw std::runtime_error("adf: no room for the comment");
      put_bstr(d_.at(b, 0x148 + 1 + n.name.size()), n.comment, 79);
      put_stamp(d_.at(b, 0x1B8), n.when);
    } else {
      put_bstr(d_.at(b, 0x148), n.comment, 79);
      put_stamp(d_.at(b, 0x1A4), n.when);
      put_bstr(d_.at(b, 0x1B0), n.name, 30);
    }
    put32(d_.bytes, d_.at(b, 0x1F4), parent);
    put32(d_.bytes, d_.at(b, 0x1FC), uint32_t(sec_type));
  }

  // The entries of the directory at block dir, path its path ("" for the
  // root): each child's block, chained from the table by its name's hash.
  void write_dir(uint32_t dir, const std::string& path, const std::vector<Node>& children) {
    std::vector<uint32_t> blocks;
    for (const Node& n : children) {
      uint32_t b = alloc();
      blocks.push_back(b);
      d_.header[path + "/" + n.name] = b;
      uint32_t slot = hash(n.name, intl());
      size_t at = d_.at(dir, 24 + 4 * slot);
      // Appended at the end of its chain.
      while (get32(d_.bytes, at) != 0) at = d_.at(get32(d_.bytes, at), 0x1F0);
      put32(d_.bytes, at, b);
    }
    for (size_t i = 0; i < children.size(); i++) {
      const Node& n = children[i];
      uint32_t b = blocks[i];
      switch (n.kind) {
        case Node::file:
          put_entry(b, n, dir, -3);
          write_data(b, n.data);
          break;
        case Node::dir:
          put_entry(b, n, dir, 2);
          write_dir(b, path + "/" + n.name, n.children);
          break;
        case Node::hard_link:
          links_.push_back({b, n.target});
          put_entry(b, n, dir, -4);
          break;
        case Node::soft_link:
          put_entry(b, n, dir, 3);
          for (size_t k = 0; k < n.target.size(); k++) d_.bytes.at(d_.at(b, 24 + k)) = uint8_t(n.target[k]);
          break;
      }
    }
    if (path.empty()) resolve_links();
    if (o_.flags == 4 || o_.flags == 5) write_cache(dir, blocks);
    // Every block of the directory is signed once its chains are complete.
    for (uint32_t b : blocks) sign(d_, b);
    if (dir != d_.root) sign(d_, dir);
  }

  // Hard links name their target, which lists them in a chain of its own.
  void resolve_links() {
    for (auto& [b, target] : links_) {
      uint32_t t = d_.header.at(target);
      put32(d_.bytes, d_.at(b, 0x1D4), t);
      size_t at = d_.at(t, 0x1D8);
      while (get32(d_.bytes, at) != 0) at = d_.at(get32(d_.bytes, at), 0x1D8);
      put32(d_.bytes, at, b);
      sign(d_, t);
      sign(d_, b);
    }
  }

  // A file's data: blocks of 488 bytes after a header of 24 (OFS) or of
  // 512 (FFS), the first 72 named by the header (last first), the rest by
  // extension blocks of 72 each.
  void write_data(uint32_t header, const std::string& data) {
    bool ffs = o_.flags & 1;
    size_t per = ffs ? 512 : 488;
    size_t count = (data.size() + per - 1) / per;
    uint32_t table = header, first = 0, prev = 0;
    uint32_t in_table = 0;
    for (size_t k = 0; k < count; k++) {
      if (in_table == kHashSize) {
        uint32_t ext = alloc();
        put32(d_.bytes, d_.at(table, 8), in_table);
        put32(d_.bytes, d_.at(table, 0x1F8), ext);
        if (table != header) sign(d_, table);
        put32(d_.bytes, d_.at(ext, 0), 16);
        put32(d_.bytes, d_.at(ext, 4), ext);
        put32(d_.bytes, d_.at(ext, 0x1F4), header);
        put32(d_.bytes, d_.at(ext, 0x1FC), uint32_t(-3));
        table = ext;
        in_table = 0;
      }
      uint32_t b = alloc();
      if (k == 0) first = b;
      put32(d_.bytes, d_.at(table, 24 + 4 * (kHashSize - 1 - in_table)), b);
      in_table++;
      size_t n = std::min(per, data.size() - k * per);
      if (ffs) {
        for (size_t i = 0; i < n; i++) d_.bytes[d_.at(b, i)] = uint8_t(data[k * per + i]);
      } else {
        put32(d_.bytes, d_.at(b, 0), 8);
        put32(d_.bytes, d_.at(b, 4), header);
        put32(d_.bytes, d_.at(b, 8), uint32_t(k + 1));
        put32(d_.bytes, d_.at(b, 12), uint32_t(n));
        for (size_t i = 0; i < n; i++) d_.bytes[d_.at(b, 24 + i)] = uint8_t(data[k * per + i]);
        if (prev) {
          put32(d_.bytes, d_.at(prev, 16), b);
          sign(d_, prev);
        }
        prev = b;
      }
    }
    if (prev) sign(d_, prev);
    put32(d_.bytes, d_.at(table, 8), in_table);
    if (table != header) sign(d_, table);
    put32(d_.bytes, d_.at(header, 16), first);
    put32(d_.bytes, d_.at(header, 0x144), uint32_t(data.size()));
  }

  // The directory cache of DOS\4 and DOS\5: a chain of blocks of records,
  // one for each entry, hung from the directory's extension field.
  void write_cache(uint32_t dir, const std::vector<uint32_t>& entries) {
    uint32_t b = alloc(), count = 0;
    size_t at = 24;
    put32(d_.bytes, d_.at(dir, 0x1F8), b);
    auto start = [&](uint32_t blk) {
      put32(d_.bytes, d_.at(blk, 0), 33);
      put32(d_.bytes, d_.at(blk, 4), blk);
      put32(d_.bytes, d_.at(blk, 8), dir);
    };
    start(b);
    for (uint32_t e : entries) {
      size_t name_len = d_.bytes[d_.at(e, 0x1B0)];
      size_t comment_len = d_.bytes[d_.at(e, 0x148)];
      size_t size = (24 + name_len + 1 + comment_len + 1) & ~size_t(1);
      if (at + size > kBlock) {
        uint32_t next = alloc();
        put32(d_.bytes, d_.at(b, 12), count);
        put32(d_.bytes, d_.at(b, 16), next);
        sign(d_, b);
        b = next;
        start(b);
        count = 0;
        at = 24;
      }
      size_t p = d_.at(b, at);
      put32(d_.bytes, p, e);
      put32(d_.bytes, p + 4, get32(d_.bytes, d_.at(e, 0x144)));
      put32(d_.bytes, p + 8, get32(d_.bytes, d_.at(e, 0x140)));
      for (int k = 0; k < 3; k++) {
        uint32_t v = get32(d_.bytes, d_.at(e, 0x1A4 + 4 * size_t(k)));
        d_.bytes[p + 16 + 2 * size_t(k)] = uint8_t(v >> 8);
        d_.bytes[p + 17 + 2 * size_t(k)] = uint8_t(v);
      }
      d_.bytes[p + 22] = d_.bytes[d_.at(e, 0x1FF)];
      d_.bytes[p + 23] = uint8_t(name_len);
      for (size_t i = 0; i < name_len; i++) d_.bytes[p + 24 + i] = d_.bytes[d_.at(e, 0x1B1 + i)];
      d_.bytes[p + 24 + name_len] = uint8_t(comment_len);
      for (size_t i = 0; i < comment_len; i++) d_.bytes[p + 25 + name_len + i] = d_.bytes[d_.at(e, 0x149 + i)];
      at += size;
      count++;
    }
    put32(d_.bytes, d_.at(b, 12), count);
    sign(d_, b);
  }

  Options o_;
  Disk d_;
  std::vector<bool> used_;
  uint32_t next_;
  std::vector<std::pair<uint32_t, std::string>> links_;
};

inline Disk write(const Options& o, const std::vector<Node>& root) { return Writer(o).write(root); }

}  // namespace fjtest::adf
