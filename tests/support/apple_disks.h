// Apple II disks for the tests, written from the published layouts, as no
// Debian tool writes them: DOS 3.3 (the VTOC with its bitmap, the catalog
// chain, track/sector lists) and ProDOS (the volume directory,
// subdirectories, seedling, sapling, tree and forked files, the bitmap),
// each in either order of sectors, and a 2IMG header around one. A test
// may then damage what it was given a pointer to.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace fjtest {

// The physical sector of each logical one of a 16-sector track: DOS 3.3's
// skew and ProDOS's (a block's halves two apart).
constexpr uint8_t kDosPhysical[16] = {0, 13, 11, 9, 7, 5, 3, 1, 14, 12, 10, 8, 6, 4, 2, 15};
constexpr uint8_t kProdosPhysical[16] = {0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15};

// A disk of whole 16-sector tracks, in DOS 3.3's order of sectors, in
// ProDOS's: each sector goes where ProDOS numbers its physical sector.
inline std::vector<uint8_t> to_prodos_order(const std::vector<uint8_t>& dos) {
  std::vector<uint8_t> out(dos.size());
  for (size_t t = 0; t < dos.size() / 4096; t++)
    for (unsigned s = 0; s < 16; s++)
      for (unsigned p = 0; p < 16; p++)
        if (kProdosPhysical[p] == kDosPhysical[s]) std::memcpy(&out[t * 4096 + p * 256], &dos[t * 4096 + s * 256], 256);
  return out;
}

// And back: a ProDOS-ordered disk of whole tracks in DOS 3.3's order.
inline std::vector<uint8_t> to_dos_order(const std::vector<uint8_t>& prodos) {
  std::vector<uint8_t> out(prodos.size());
  for (size_t t = 0; t < prodos.size() / 4096; t++)
    for (unsigned s = 0; s < 16; s++)
      for (unsigned p = 0; p < 16; p++)
        if (kProdosPhysical[p] == kDosPhysical[s])
          std::memcpy(&out[t * 4096 + s * 256], &prodos[t * 4096 + p * 256], 256);
  return out;
}

// A 2IMG file around a disk: format 0 (DOS 3.3 order) or 1 (ProDOS order),
// a comment after the data.
inline std::vector<uint8_t> two_img(const std::vector<uint8_t>& disk, uint32_t format) {
  const char comment[] = "a test!";
  std::vector<uint8_t> out(64 + disk.size() + 7);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) out[at + i] = uint8_t(v >> (8 * i));
  };
  std::memcpy(out.data(), "2IMGTEST", 8);
  out[8] = 64, out[10] = 1;
  put32(12, format);
  put32(16, format == 0 ? 0x100 | 254 : 0);
  put32(20, format == 1 ? uint32_t(disk.size() / 512) : 0);
  put32(24, 64);
  put32(28, uint32_t(disk.size()));
  put32(32, uint32_t(64 + disk.size()));
  put32(36, 7);
  std::copy(disk.begin(), disk.end(), out.begin() + 64);
  std::copy(comment, comment + 7, out.end() - 7);
  return out;
}

// A DOS 3.3 disk: track 0 taken (DOS itself), the VTOC and a catalog of
// sectors 15 down to 1 on track 17; files are given sectors from track 18
// upward, then from track 16 down, sector 15 first, each led by its
// track/sector list.
class Dos33Disk {
 public:
  explicit Dos33Disk(unsigned tracks = 35, uint8_t volume = 254) : tracks_(tracks), bytes_(tracks * 4096) {
    uint8_t* v = sector(17, 0);
    v[0] = 4, v[1] = 17, v[2] = 15, v[3] = 3, v[6] = volume, v[0x27] = 122, v[0x30] = 18, v[0x31] = 1;
    v[0x34] = uint8_t(tracks), v[0x35] = 16, v[0x36] = 0, v[0x37] = 1;
    for (unsigned t = 1; t < tracks; t++)
      if (t != 17) v[0x38 + 4 * t] = v[0x39 + 4 * t] = 0xFF;
    for (unsigned s = 15; s >= 1; s--) {
      uint8_t* c = sector(17, s);
      c[1] = s > 1 ? 17 : 0, c[2] = uint8_t(s > 1 ? s - 1 : 0);
    }
  }

  uint8_t* sector(unsigned t, unsigned s) { return &bytes_.at((t * 16 + s) * 256); }
  uint8_t* vtoc() { return sector(17, 0); }

  // Adds a file of size bytes: its name (the high bit set on each
  // character, blanks after it), type byte and, given sectors, the count
  // its entry claims. Its entry, to be changed at will.
  uint8_t* add(const std::string& name, uint8_t type, size_t size, int sectors = -1) {
    uint8_t* e = free_entry();
    size_t data = (size + 255) / 256;
    size_t lists = data == 0 ? 1 : (data + 121) / 122;
    std::vector<std::pair<unsigned, unsigned>> list_at;
    for (size_t i = 0; i < lists; i++) list_at.push_back(take());
    for (size_t i = 0; i < lists; i++) {
      uint8_t* l = sector(list_at[i].first, list_at[i].second);
      if (i + 1 < lists) l[1] = uint8_t(list_at[i + 1].first), l[2] = uint8_t(list_at[i + 1].second);
      l[5] = uint8_t(i * 122), l[6] = uint8_t(i * 122 >> 8);
      for (size_t k = 0; k < 122 && i * 122 + k < data; k++) {
        auto [t, s] = take();
        std::memset(sector(t, s), int('A' + k % 26), 256);
        l[0x0C + 2 * k] = uint8_t(t), l[0x0D + 2 * k] = uint8_t(s);
      }
    }
    e[0] = uint8_t(list_at[0].first), e[1] = uint8_t(list_at[0].second), e[2] = type;
    std::memset(e + 3, 0xA0, 30);
    for (size_t i = 0; i < name.size() && i < 30; i++) e[3 + i] = uint8_t(name[i]) | 0x80;
    unsigned count = sectors >= 0 ? unsigned(sectors) : unsigned(data + lists);
    e[0x21] = uint8_t(count), e[0x22] = uint8_t(count >> 8);
    return e;
  }

  // Deletes a file as DOS does: its list's track kept in the name's last
  // byte, 0xFF in its place.
  static void erase(uint8_t* e) { e[0x20] = e[0], e[0] = 0xFF; }

  unsigned free_sectors() {
    unsigned n = 0;
    for (unsigned t = 0; t < tracks_; t++)
      n += __builtin_popcount(vtoc()[0x38 + 4 * t]) + __builtin_popcount(vtoc()[0x39 + 4 * t]);
    return n;
  }

  const std::vector<uint8_t>& dos_order() const { return bytes_; }
  std::vector<uint8_t> prodos_order() const { return to_prodos_order(bytes_); }

 private:
  uint8_t* free_entry() {
    for (unsigned s = 15; s >= 1; s--)
      for (unsigned i = 0; i < 7; i++) {
        uint8_t* e = sector(17, s) + 0x0B + 35 * i;
        if (e[0] == 0) return e;
      }
    throw std::runtime_error("the catalog is full");
  }

  std::pair<unsigned, unsigned> take() {
    std::vector<unsigned> order;
    for (unsigned t = 18; t < tracks_; t++) order.push_back(t);
    for (unsigned t = 16; t >= 1; t--) order.push_back(t);
    for (unsigned t : order)
      for (int s = 15; s >= 0; s--) {
        uint8_t& bits = vtoc()[0x38 + 4 * t + (s < 8 ? 1 : 0)];
        if (bits & (1 << (s % 8))) {
          bits &= uint8_t(~(1 << (s % 8)));
          return {t, unsigned(s)};
        }
      }
    throw std::runtime_error("the disk is full");
  }

  unsigned tracks_;
  std::vector<uint8_t> bytes_;
};

// A ProDOS date and time word: year (0-127 as stored), month, day; hour,
// minute.
inline uint16_t prodos_date(unsigned year, unsigned month, unsigned day) {
  return uint16_t(year << 9 | month << 5 | day);
}
inline uint16_t prodos_time(unsigned hour, unsigned minute) { return uint16_t(hour << 8 | minute); }

// A ProDOS volume: blocks 0 and 1 the boot code, the volume directory in
// blocks 2 to 5, the bitmap from block 6; files and subdirectories are
// given the free blocks in turn. The bitmap is written as the bytes are
// taken.
class ProdosDisk {
 public:
  static constexpr uint16_t kRoot = 2;

  explicit ProdosDisk(const std::string& name, unsigned blocks = 280)
      : total_(blocks), bytes_(size_t(blocks) * 512), used_(blocks) {
    unsigned bitmap_blocks = (blocks + 4095) / 4096;
    for (unsigned b = 0; b < 6 + bitmap_blocks; b++) used_[b] = true;
    for (unsigned b = 2; b <= 5; b++) {
      put16(block(b), b == 2 ? 0 : b - 1);
      put16(block(b) + 2, b == 5 ? 0 : b + 1);
    }
    uint8_t* h = block(2) + 4;
    h[0] = uint8_t(0xF0 | name.size());
    std::memcpy(h + 1, name.data(), name.size());
    put16(h + 0x18, prodos_date(91, 4, 9));
    h[0x1E] = 0xC3, h[0x1F] = 0x27, h[0x20] = 0x0D;
    put16(h + 0x23, 6);
    put16(h + 0x25, uint16_t(blocks));
  }

  uint8_t* block(unsigned b) { return &bytes_.at(size_t(b) * 512); }
  uint8_t* header(uint16_t dir) { return block(dir) + 4; }

  // A new subdirectory of dir, of that many blocks; its key block.
  uint16_t mkdir(uint16_t dir, const std::string& name, unsigned blocks = 1) {
    unsigned slot;
    uint16_t at;
    uint8_t* e = free_entry(dir, at, slot);
    std::vector<uint16_t> chain;
    for (unsigned i = 0; i < blocks; i++) chain.push_back(take());
    for (unsigned i = 0; i < blocks; i++) {
      put16(block(chain[i]), i == 0 ? 0 : chain[i - 1]);
      put16(block(chain[i]) + 2, i + 1 < blocks ? chain[i + 1] : 0);
    }
    uint8_t* h = header(chain[0]);
    h[0] = uint8_t(0xE0 | name.size());
    std::memcpy(h + 1, name.data(), name.size());
    h[0x10] = 0x75, h[0x1E] = 0xC3, h[0x1F] = 0x27, h[0x20] = 0x0D;
    put16(h + 0x23, at), h[0x25] = uint8_t(slot + 1), h[0x26] = 0x27;
    fill_entry(e, 0xD, name, 0x0F, chain[0], uint16_t(blocks), blocks * 512, dir);
    return chain[0];
  }

  // A new file in dir of eof bytes: a seedling up to a block, a sapling up
  // to 256 blocks, else a tree holding only its last block (a sparse
  // file). Its entry.
  uint8_t* file(uint16_t dir, const std::string& name, uint8_t type, uint32_t eof,
                uint16_t date = prodos_date(91, 4, 9), uint16_t time = prodos_time(12, 34)) {
    unsigned slot;
    uint16_t at;
    uint8_t* e = free_entry(dir, at, slot);
    uint32_t data = (eof + 511) / 512;
    uint16_t key, used = 1;
    uint8_t storage;
    if (data <= 1) {
      storage = 1, key = take();
      std::memset(block(key), 'S', eof);
    } else if (data <= 256) {
      storage = 2, key = take();
      for (uint32_t i = 0; i < data; i++, used++) {
        uint16_t b = take();
        std::memset(block(b), 'a' + i % 26, 512);
        block(key)[i] = uint8_t(b), block(key)[256 + i] = uint8_t(b >> 8);
      }
    } else {
      storage = 3, key = take();
      uint32_t last = data - 1;
      uint16_t index = take(), b = take();
      used += 2;
      block(key)[last / 256] = uint8_t(index), block(key)[256 + last / 256] = uint8_t(index >> 8);
      block(index)[last % 256] = uint8_t(b), block(index)[256 + last % 256] = uint8_t(b >> 8);
    }
    fill_entry(e, storage, name, type, key, used, eof, dir, date, time);
    return e;
  }

  // A forked file (GS/OS): an extended key block over a data fork and a
  // resource fork, each a seedling of its size (at most a block). Its entry.
  uint8_t* forked(uint16_t dir, const std::string& name, uint8_t type, uint32_t data, uint32_t resource) {
    unsigned slot;
    uint16_t at;
    uint8_t* e = free_entry(dir, at, slot);
    uint16_t key = take(), d = take(), r = take();
    for (auto [half, fork, eof] : {std::tuple{0u, d, data}, std::tuple{256u, r, resource}}) {
      uint8_t* m = block(key) + half;
      m[0] = 1;
      put16(m + 1, fork), put16(m + 3, 1), put24(m + 5, eof);
    }
    fill_entry(e, 5, name, type, key, 3, 512, dir);
    return e;
  }

  unsigned free_blocks() const {
    unsigned n = 0;
    for (bool u : used_) n += !u;
    return n;
  }

  // The volume in ProDOS's order of blocks, with its bitmap.
  std::vector<uint8_t> prodos_order() {
    for (unsigned b = 0; b < total_; b++) {
      uint8_t& bits = block(6 + b / 4096)[b % 4096 / 8];
      bits = uint8_t(used_[b] ? bits & ~(0x80 >> b % 8) : bits | (0x80 >> b % 8));
    }
    return bytes_;
  }
  // A 5¼" volume in DOS 3.3's order of sectors.
  std::vector<uint8_t> dos_order() { return to_dos_order(prodos_order()); }

  static void put16(uint8_t* p, unsigned v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
  static void put24(uint8_t* p, uint32_t v) { put16(p, v), p[2] = uint8_t(v >> 16); }

 private:
  uint16_t take() {
    for (unsigned b = 0; b < total_; b++)
      if (!used_[b]) {
        used_[b] = true;
        return uint16_t(b);
      }
    throw std::runtime_error("the volume is full");
  }

  // The first free entry of dir's chain, its block and slot; a full
  // subdirectory is given one more block.
  uint8_t* free_entry(uint16_t dir, uint16_t& at, unsigned& slot) {
    for (uint16_t b = dir;;) {
      for (unsigned i = b == dir ? 1 : 0; i < 13; i++)
        if (block(b)[4 + 39 * i] == 0) {
          at = b, slot = i;
          uint8_t* h = header(dir);
          put16(h + 0x21, h[0x21] + 1u + 256u * h[0x22]);
          return block(b) + 4 + 39 * i;
        }
      uint16_t next = uint16_t(block(b)[2] | block(b)[3] << 8);
      if (next == 0) {
        if (dir == kRoot) throw std::runtime_error("the volume directory is full");
        next = take();
        put16(block(b) + 2, next), put16(block(next), b);
      }
      b = next;
    }
  }

  void fill_entry(uint8_t* e, uint8_t storage, const std::string& name, uint8_t type, uint16_t key, uint16_t used,
                  uint32_t eof, uint16_t dir, uint16_t date = prodos_date(91, 4, 9),
                  uint16_t time = prodos_time(12, 34)) {
    e[0] = uint8_t(storage << 4 | name.size());
    std::memcpy(e + 1, name.data(), name.size());
    e[0x10] = type;
    put16(e + 0x11, key), put16(e + 0x13, used), put24(e + 0x15, eof);
    put16(e + 0x18, date), put16(e + 0x1A, time);
    e[0x1E] = 0xE3;
    put16(e + 0x21, date), put16(e + 0x23, time);
    put16(e + 0x25, dir);
  }

  unsigned total_;
  std::vector<uint8_t> bytes_;
  std::vector<bool> used_;
};

}  // namespace fjtest
