// Acorn DFS disc images written from the catalogue's layout, for the DFS
// drive's tests: one side as a .ssd holds it, two with their tracks
// interleaved as a .dsd holds them.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace fjtest {

struct DfsFile {
  std::string name;  // up to 7 bytes, as stored
  char dir = '$';
  bool locked = false;
  uint32_t length = 0;  // 18 bits
  uint32_t start = 0;   // 0: the next free sector, as laid_out gives it
  uint32_t load = 0xFF1900, exec = 0xFF8023;
};

struct DfsSide {
  std::string title;  // up to 12 bytes, as stored; padded with NULs
  uint32_t sectors = 800;
  std::vector<DfsFile> files;  // in catalogue order
};

// Gives each file without a start the sectors after the last file's, from
// sector 2 on, in the order given; the catalogue then lists them from the
// highest start down, as DFS keeps it.
inline DfsSide laid_out(DfsSide s) {
  uint32_t next = 2;
  for (DfsFile& f : s.files)
    if (f.start == 0) {
      f.start = next;
      next += (f.length + 255) / 256;
    }
  std::vector<DfsFile> sorted(s.files.rbegin(), s.files.rend());
  s.files = sorted;
  return s;
}

// The side's catalogue, its two sectors.
inline std::string dfs_catalogue(const DfsSide& s) {
  std::string c(512, '\0');
  for (size_t i = 0; i < s.title.size() && i < 12; i++) c[i < 8 ? i : 256 + i - 8] = s.title[i];
  c[256 + 5] = char(s.files.size() * 8);
  c[256 + 6] = char(s.sectors >> 8 & 3);
  c[256 + 7] = char(s.sectors & 0xFF);
  for (size_t i = 0; i < s.files.size(); i++) {
    const DfsFile& f = s.files[i];
    size_t n = 8 + 8 * i, a = 256 + 8 + 8 * i;
    for (size_t k = 0; k < 7; k++) c[n + k] = k < f.name.size() ? f.name[k] : ' ';
    c[n + 7] = char(uint8_t(f.dir) | (f.locked ? 0x80 : 0));
    c[a + 0] = char(f.load & 0xFF), c[a + 1] = char(f.load >> 8 & 0xFF);
    c[a + 2] = char(f.exec & 0xFF), c[a + 3] = char(f.exec >> 8 & 0xFF);
    c[a + 4] = char(f.length & 0xFF), c[a + 5] = char(f.length >> 8 & 0xFF);
    c[a + 6] = char((f.exec >> 16 & 3) << 6 | (f.length >> 16 & 3) << 4 | (f.load >> 16 & 3) << 2 | (f.start >> 8 & 3));
    c[a + 7] = char(f.start & 0xFF);
  }
  return c;
}

// The side's sectors, the catalogue and each file's data (its name over
// and over), sectors long; a shorter image is cut there, as .ssd files
// often are.
inline std::string dfs_side(const DfsSide& s, uint32_t sectors) {
  std::string img = dfs_catalogue(s);
  img.resize(size_t(sectors) * 256, '\xE5');
  for (const DfsFile& f : s.files)
    for (uint32_t k = 0; k < f.length; k++) {
      size_t at = size_t(f.start) * 256 + k;
      if (at < img.size()) img[at] = f.name.empty() ? 'x' : f.name[k % f.name.size()];
    }
  return img;
}

inline std::string ssd(const DfsSide& s) { return dfs_side(s, s.sectors); }

// Two sides, tracks of 10 sectors interleaved: track 0 of side 0, track 0
// of side 1, track 1 of side 0, ...
inline std::string dsd(const DfsSide& s0, const DfsSide& s1) {
  uint32_t tracks = (std::max(s0.sectors, s1.sectors) + 9) / 10;
  std::string a = dfs_side(s0, tracks * 10), b = dfs_side(s1, tracks * 10), img;
  for (uint32_t t = 0; t < tracks; t++) img += a.substr(t * 2560, 2560) + b.substr(t * 2560, 2560);
  return img;
}

}  // namespace fjtest
