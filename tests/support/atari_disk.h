// Atari DOS 2 disks written from the published layout, for the Atari
// drive's tests: the VTOC at sector 360 (and DOS 2.5's second one at 1024),
// the directory at 361-368, files as chains of linked sectors, MyDOS
// subdirectories; as ATR images (the first three double-density sectors
// stored as 128 bytes, or padded to 256) or raw XFD ones.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace fjtest {

enum class AtariDos { dos2, dos25, mydos };

// The 11 bytes of a directory entry's name: the name padded to 8, the
// extension to 3.
inline std::string atari_name(const std::string& name, const std::string& ext = "") {
  std::string n = name.substr(0, 8), e = ext.substr(0, 3);
  return n + std::string(8 - n.size(), ' ') + e + std::string(3 - e.size(), ' ');
}

class AtariDisk {
 public:
  static constexpr uint32_t kRoot = 361;

  AtariDisk(uint32_t bytes, uint32_t count, AtariDos dos)
      : bytes_(bytes), count_(count), dos_(dos), data_(size_t(bytes) * count), free_(count + 1, false) {
    for (uint32_t n = 4; n <= count; n++) {
      bool usable = n < 360 || n > 368;
      if (dos == AtariDos::dos2) usable = usable && n <= 719;
      if (dos == AtariDos::dos25) usable = usable && (n <= 719 || (n >= 721 && n <= 1023));
      free_[n] = usable;
      total_ += usable;
    }
    for (uint32_t n = 1; n <= 3; n++) sector(n)[0] = uint8_t(n);  // something to boot
    write_vtoc();
  }

  uint32_t bytes() const { return bytes_; }
  uint32_t count() const { return count_; }
  uint8_t* sector(uint32_t n) { return &data_[size_t(n - 1) * bytes_]; }
  uint8_t* entry(uint32_t dir, unsigned index) { return sector(dir + index / 8) + 16 * (index % 8); }

  // Writes a file into a directory: data in chained sectors (one sector
  // holding nothing for an empty file), its entry in the first free slot
  // with flags 0x42 and extra. The sectors it took, in order.
  std::vector<uint32_t> file(const std::string& name11, const std::string& data, uint8_t extra = 0,
                             uint32_t dir = kRoot) {
    unsigned index = slot(dir);
    uint32_t per = bytes_ - 3;
    size_t n = data.empty() ? 1 : (data.size() + per - 1) / per;
    std::vector<uint32_t> chain;
    for (size_t i = 0; i < n; i++) chain.push_back(take());
    bool long_links = extra & 0x04;
    for (size_t i = 0; i < n; i++) {
      uint8_t* s = sector(chain[i]);
      size_t from = i * per, used = std::min<size_t>(per, data.size() - std::min(from, data.size()));
      for (size_t k = 0; k < used; k++) s[k] = uint8_t(data[from + k]);
      uint32_t next = i + 1 < n ? chain[i + 1] : 0;
      s[per] = uint8_t(long_links ? next >> 8 : (index << 2) | (next >> 8 & 3));
      s[per + 1] = uint8_t(next & 0xFF);
      s[per + 2] = uint8_t(used);
    }
    put_entry(dir, index, uint8_t(0x42 | extra), uint32_t(n), chain[0], name11);
    write_vtoc();
    return chain;
  }

  // A MyDOS subdirectory: 8 free sectors in a row, its entry with flags
  // 0x50. Its first sector.
  uint32_t subdirectory(const std::string& name11, uint32_t dir = kRoot) {
    unsigned index = slot(dir);
    uint32_t first = 4;
    while (!run_free(first)) first++;
    for (uint32_t k = 0; k < 8; k++) free_[first + k] = false;
    put_entry(dir, index, 0x50, 8, first, name11);
    write_vtoc();
    return first;
  }

  // The VTOC's counts and bitmap from the sectors taken.
  void write_vtoc() {
    uint8_t* v = sector(360);
    std::fill(v, v + bytes_, 0);
    uint32_t low = 0, high = 0;
    for (uint32_t n = 0; n <= count_; n++) (n >= 720 && dos_ == AtariDos::dos25 ? high : low) += free_[n];
    v[0] = 2;
    v[1] = uint8_t(total_ & 0xFF), v[2] = uint8_t(total_ >> 8);
    v[3] = uint8_t(low & 0xFF), v[4] = uint8_t(low >> 8);
    for (uint32_t n = 0; n <= count_ && 10 + n / 8 < bytes_; n++)
      if (free_[n]) v[10 + n / 8] |= uint8_t(0x80 >> (n % 8));
    if (dos_ != AtariDos::dos25) return;
    uint8_t* v2 = sector(1024);
    std::fill(v2, v2 + bytes_, 0);
    for (uint32_t n = 48; n <= 1023; n++)
      if (free_[n]) v2[(n - 48) / 8] |= uint8_t(0x80 >> (n % 8));
    v2[122] = uint8_t(high & 0xFF), v2[123] = uint8_t(high >> 8);
  }

  uint32_t free_sectors() const {
    uint32_t n = 0;
    for (bool f : free_) n += f;
    return n;
  }

  // The sectors as a raw image; a double-density disk's first three as
  // 128 bytes each unless padded.
  std::string xfd(bool padded = true) const {
    std::string out(data_.begin(), data_.end());
    if (bytes_ == 256 && !padded) out = out.substr(0, 128) + out.substr(256, 128) + out.substr(512, 128) + out.substr(768);
    return out;
  }

  // An ATR image of the sectors, its header giving their size.
  std::string atr(bool padded = false) const {
    std::string body = xfd(padded), h(16, '\0');
    size_t paragraphs = body.size() / 16;
    h[0] = '\x96', h[1] = '\x02';
    h[2] = char(paragraphs & 0xFF), h[3] = char(paragraphs >> 8 & 0xFF), h[6] = char(paragraphs >> 16 & 0xFF);
    h[4] = char(bytes_ & 0xFF), h[5] = char(bytes_ >> 8);
    return h + body;
  }

 private:
  unsigned slot(uint32_t dir) {
    for (unsigned i = 0; i < 64; i++)
      if (entry(dir, i)[0] == 0) return i;
    return 64;
  }
  uint32_t take() {
    for (uint32_t n = 4; n <= count_; n++)
      if (free_[n]) {
        free_[n] = false;
        return n;
      }
    return 0;
  }
  bool run_free(uint32_t first) const {
    for (uint32_t k = 0; k < 8; k++)
      if (first + k > count_ || !free_[first + k]) return false;
    return true;
  }
  void put_entry(uint32_t dir, unsigned index, uint8_t flags, uint32_t sectors, uint32_t start,
                 const std::string& name11) {
    uint8_t* e = entry(dir, index);
    e[0] = flags;
    e[1] = uint8_t(sectors & 0xFF), e[2] = uint8_t(sectors >> 8);
    e[3] = uint8_t(start & 0xFF), e[4] = uint8_t(start >> 8);
    for (size_t k = 0; k < 11; k++) e[5 + k] = uint8_t(k < name11.size() ? name11[k] : ' ');
  }

  uint32_t bytes_, count_;
  AtariDos dos_;
  std::vector<uint8_t> data_;
  std::vector<bool> free_;
  uint32_t total_ = 0;
};

}  // namespace fjtest
