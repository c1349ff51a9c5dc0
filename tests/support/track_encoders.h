// Tracks of the other machines' disks, written here from the published
// descriptions of each encoding, as their drives format them: IBM FM (the
// 8" 3740 disk, the BBC Micro's), Amiga MFM, Commodore GCR, Apple II and
// Macintosh GCR. Each turns a sector image into the cells of every track
// side, with checksums computed here and not by the code under test; then
// into flux (support/flux.h) with jitter, a drifting drive and a damaged
// first revolution, an SCP file of it, and the bit-level images that hold
// such tracks (G64, WOZ 1 and 2).
#pragma once
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/flux.h"

namespace fjtest {

using Cells = std::vector<uint8_t>;

// A track side as written, and where the fields of two of its sectors lie,
// to damage a revolution: a cell inside `spoil`'s data, and the mark (or
// sync) of `lose`'s header, wiped.
struct WrittenTrack {
  Cells cells;
  size_t data_cell = 0;       // flipped: that sector's data fails its check
  size_t mark_from = 0, mark_cells = 0;  // zeroed: that sector's header is lost
  unsigned spoilt = 0, lost = 0;          // the sectors' numbers, as the decoded disk names them
};

// A writer of cells; each encoding adds its own way of writing bytes.
struct CellWriter {
  Cells c;
  unsigned last = 0;  // the last data bit, for MFM's clocks
  void cell(unsigned v) { c.push_back(uint8_t(v & 1)); }
  void raw(uint32_t v, unsigned n) {
    for (int k = int(n) - 1; k >= 0; k--) cell(v >> k);
  }
  // FM: a clock cell before each data cell.
  void fm(uint8_t v, uint8_t clock = 0xFF) {
    for (int k = 7; k >= 0; k--) cell(clock >> k), cell(v >> k);
  }
  // MFM: a clock cell of 1 only between two data bits of 0.
  void mfm_bit(unsigned d) {
    cell(!last && !d), cell(d);
    last = d & 1;
  }
  void mfm(uint8_t v) {
    for (int k = 7; k >= 0; k--) mfm_bit(v >> k & 1);
  }
  // GCR: each byte's eight cells as they are.
  void gcr(uint8_t v) { raw(v, 8); }
  // A self-sync byte: FF and two cells of 0.
  void sync10() { raw(0x3FC, 10); }
};

inline uint16_t fm_crc(const std::vector<uint8_t>& b) { return crc_ccitt(b); }

// ---- IBM FM: sectors numbered from `first`, of 128 << code bytes.
struct FmShape {
  unsigned cylinders, heads, sectors, code, first;
  size_t cells;  // a revolution's, as written
  double rev_ns;
};
inline const FmShape kFm3740 = {77, 1, 26, 0, 1, 83333, 166.667e6};  // 8", 360 rpm
inline const FmShape kFmDfs = {40, 1, 10, 1, 0, 50000, 200e6};       // BBC Micro, 5¼"

inline WrittenTrack fm_track(const std::vector<uint8_t>& raw, const FmShape& s, unsigned c, unsigned h) {
  CellWriter w;
  WrittenTrack t;
  size_t size = size_t(128) << s.code;
  for (int i = 0; i < 16; i++) w.fm(0xFF);
  for (unsigned r = 0; r < s.sectors; r++) {
    const uint8_t* d = raw.data() + ((size_t(c) * s.heads + h) * s.sectors + r) * size;
    for (int i = 0; i < 6; i++) w.fm(0x00);
    if (r == (c + h) % s.sectors) t.mark_from = w.c.size(), t.mark_cells = 16, t.lost = s.first + r;
    std::vector<uint8_t> id = {0xFE, uint8_t(c), uint8_t(h), uint8_t(s.first + r), uint8_t(s.code)};
    w.fm(0xFE, 0xC7);
    for (size_t k = 1; k < id.size(); k++) w.fm(id[k]);
    uint16_t crc = fm_crc(id);
    w.fm(uint8_t(crc >> 8)), w.fm(uint8_t(crc));
    for (int i = 0; i < 11; i++) w.fm(0xFF);
    for (int i = 0; i < 6; i++) w.fm(0x00);
    std::vector<uint8_t> data = {0xFB};
    data.insert(data.end(), d, d + size);
    w.fm(0xFB, 0xC7);
    if (r == (c + h + 3) % s.sectors) t.data_cell = w.c.size() + 16 * 20 + 1, t.spoilt = s.first + r;
    for (size_t k = 1; k < data.size(); k++) w.fm(data[k]);
    crc = fm_crc(data);
    w.fm(uint8_t(crc >> 8)), w.fm(uint8_t(crc));
    for (int i = 0; i < 16; i++) w.fm(0xFF);
  }
  while (w.c.size() + 16 <= s.cells) w.fm(0xFF);
  w.c.resize(s.cells, 1);
  t.cells = std::move(w.c);
  return t;
}

// ---- Amiga MFM: 11 sectors of 512 bytes (22 at high density), the track
// written from `start` cells past the index, so that a sector straddles it.
struct AmigaShape {
  unsigned cylinders, heads, sectors;
  size_t cells;
  double rev_ns;
};
inline const AmigaShape kAmigaDD = {80, 2, 11, 100000, 200e6};
inline const AmigaShape kAmigaHD = {80, 2, 22, 200000, 200e6};

inline WrittenTrack amiga_track(const std::vector<uint8_t>& raw, const AmigaShape& s, unsigned c, unsigned h) {
  CellWriter w;
  WrittenTrack t;
  auto longs = [&w](const std::vector<uint32_t>& v) {  // odd bits of all, then even bits of all
    for (int half = 1; half >= 0; half--)
      for (uint32_t l : v)
        for (int k = 31; k >= 0; k -= 2) w.mfm_bit(l >> (k - 1 + half) & 1);
  };
  auto check = [](const std::vector<uint32_t>& v) {
    uint32_t x = 0;
    for (uint32_t l : v) x ^= (l >> 1 & 0x55555555) ^ (l & 0x55555555);
    return x;
  };
  for (int i = 0; i < 60; i++) w.mfm(0);
  size_t start = s.cells / 3;  // where the index falls
  for (unsigned r = 0; r < s.sectors; r++) {
    const uint8_t* d = raw.data() + ((size_t(c) * s.heads + h) * s.sectors + r) * 512;
    w.mfm(0), w.mfm(0);
    if (r == (c + h) % s.sectors) t.mark_from = w.c.size(), t.mark_cells = 32, t.lost = r;
    w.raw(0x44894489, 32);
    w.last = 1;
    std::vector<uint32_t> header = {0xFF000000u | uint32_t(c * 2 + h) << 16 | r << 8 | (s.sectors - r)}, data;
    header.resize(5, 0);  // the label's four long words
    for (size_t k = 0; k < 128; k++)
      data.push_back(uint32_t(d[4 * k]) << 24 | d[4 * k + 1] << 16 | d[4 * k + 2] << 8 | d[4 * k + 3]);
    longs({header[0]});
    longs({header[1], header[2], header[3], header[4]});
    longs({check(header)});
    longs({check(data)});
    if (r == (c + h + 3) % s.sectors) t.data_cell = w.c.size() + 32 * 40 + 1, t.spoilt = r;
    longs(data);
  }
  while (w.c.size() + 16 <= s.cells) w.mfm(0);
  w.c.resize(s.cells, 0);
  // Written from anywhere: the track turned so that the index falls a
  // third of the way into it.
  t.cells.assign(w.c.begin() + ptrdiff_t(start), w.c.end());
  t.cells.insert(t.cells.end(), w.c.begin(), w.c.begin() + ptrdiff_t(start));
  auto moved = [&](size_t at) { return at >= start ? at - start : at + s.cells - start; };
  t.data_cell = moved(t.data_cell), t.mark_from = moved(t.mark_from);
  return t;
}

// ---- Commodore GCR: a D64 (tracks from 1, 21 to 17 sectors by zone) as
// the 1541 writes it.
inline unsigned cbm_spt(unsigned track) { return track <= 17 ? 21 : track <= 24 ? 19 : track <= 30 ? 18 : 17; }
inline size_t cbm_cells(unsigned track) {
  unsigned spt = cbm_spt(track);
  return size_t(200000 / (spt == 21 ? 3.25 : spt == 19 ? 3.5 : spt == 18 ? 3.75 : 4.0));
}
inline size_t d64_offset(unsigned track, unsigned sector) {
  size_t at = 0;
  for (unsigned t = 1; t < track; t++) at += cbm_spt(t);
  return (at + sector) * 256;
}
inline void gcr_cbm(CellWriter& w, const std::vector<uint8_t>& bytes) {
  static const uint8_t kCode[16] = {0x0A, 0x0B, 0x12, 0x13, 0x0E, 0x0F, 0x16, 0x17,
                                    0x09, 0x19, 0x1A, 0x1B, 0x0D, 0x1D, 0x1E, 0x15};
  for (uint8_t b : bytes) w.raw(kCode[b >> 4], 5), w.raw(kCode[b & 15], 5);
}
inline WrittenTrack cbm_track(const std::vector<uint8_t>& d64, unsigned track, uint8_t id1 = 'F', uint8_t id2 = 'J') {
  CellWriter w;
  WrittenTrack t;
  unsigned spt = cbm_spt(track);
  for (unsigned s = 0; s < spt; s++) {
    const uint8_t* d = d64.data() + d64_offset(track, s);
    if (s == track % spt) t.mark_from = w.c.size(), t.mark_cells = 40, t.lost = s;
    w.raw(0xFFFFFFFFu, 32), w.raw(0xFF, 8);
    gcr_cbm(w, {0x08, uint8_t(s ^ track ^ id2 ^ id1), uint8_t(s), uint8_t(track), id2, id1, 0x0F, 0x0F});
    for (int i = 0; i < 9; i++) w.gcr(0x55);
    w.raw(0xFFFFFFFFu, 32), w.raw(0xFF, 8);
    std::vector<uint8_t> block = {0x07};
    uint8_t x = 0;
    for (int i = 0; i < 256; i++) block.push_back(d[i]), x ^= d[i];
    block.insert(block.end(), {x, 0, 0});
    if (s == (track + 3) % spt) t.data_cell = w.c.size() + 10 * 30 + 2, t.spoilt = s;
    gcr_cbm(w, block);
    for (int i = 0; i < 8; i++) w.gcr(0x55);
  }
  size_t cells = cbm_cells(track);
  while (w.c.size() + 8 <= cells) w.gcr(0x55);
  w.c.resize(cells, 0);
  t.cells = std::move(w.c);
  return t;
}

// ---- Apple II and Macintosh GCR.
inline const uint8_t kSixes[64] = {
    0x96, 0x97, 0x9A, 0x9B, 0x9D, 0x9E, 0x9F, 0xA6, 0xA7, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB2, 0xB3,
    0xB4, 0xB5, 0xB6, 0xB7, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xCB, 0xCD, 0xCE, 0xCF, 0xD3,
    0xD6, 0xD7, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE5, 0xE6, 0xE7, 0xE9, 0xEA, 0xEB, 0xEC,
    0xED, 0xEE, 0xEF, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

// A 140K disk in DOS 3.3 order (.do), each DOS sector written in the
// physical sector its skew gives it.
inline WrittenTrack apple_track(const std::vector<uint8_t>& dos, unsigned track, uint8_t volume = 254) {
  static const uint8_t kPhysicalToDos[16] = {0, 7, 14, 6, 13, 5, 12, 4, 11, 3, 10, 2, 9, 1, 8, 15};
  CellWriter w;
  WrittenTrack t;
  auto four = [&w](uint8_t v) { w.gcr(uint8_t(v >> 1 | 0xAA)), w.gcr(uint8_t(v | 0xAA)); };
  for (int i = 0; i < 24; i++) w.sync10();
  for (unsigned p = 0; p < 16; p++) {
    unsigned s = kPhysicalToDos[p];
    const uint8_t* d = dos.data() + (size_t(track) * 16 + s) * 256;
    if (p == track % 16) t.mark_from = w.c.size(), t.mark_cells = 24, t.lost = s;
    w.gcr(0xD5), w.gcr(0xAA), w.gcr(0x96);
    four(volume), four(uint8_t(track)), four(uint8_t(p)), four(uint8_t(volume ^ track ^ p));
    w.gcr(0xDE), w.gcr(0xAA), w.gcr(0xEB);
    for (int i = 0; i < 6; i++) w.sync10();
    w.gcr(0xD5), w.gcr(0xAA), w.gcr(0xAD);
    uint8_t v[343] = {};
    for (int i = 0; i < 256; i++) {
      v[86 + i] = d[i] >> 2;
      unsigned two = (d[i] & 1) << 1 | (d[i] >> 1 & 1);
      v[i % 86] |= uint8_t(two << (2 * (i / 86)));
    }
    if (p == (track + 5) % 16) t.data_cell = w.c.size() + 8 * 100 + 3, t.spoilt = s;
    uint8_t prev = 0;
    for (int i = 0; i < 342; i++) w.gcr(kSixes[v[i] ^ prev]), prev = v[i];
    w.gcr(kSixes[prev]);
    w.gcr(0xDE), w.gcr(0xAA), w.gcr(0xEB);
    for (int i = 0; i < 13; i++) w.sync10();
  }
  while (w.c.size() + 10 <= 50000) w.sync10();
  w.c.resize(50000, 0);
  t.cells = std::move(w.c);
  return t;
}

// A 400K or 800K disk in DiskCopy's block order, each sector with 12 tag
// bytes of its own, sectors in 2:1 interleave as the Mac formats them.
inline unsigned mac_spt(unsigned cyl) { return 12 - cyl / 16; }
inline size_t mac_cells(unsigned cyl) {
  static const double kRpm[5] = {394, 429, 472, 525, 590};
  return size_t(60e6 / kRpm[cyl / 16] / 2);
}
inline size_t mac_offset(unsigned cyl, unsigned head, unsigned heads, unsigned sector) {
  size_t at = 0;
  for (unsigned c = 0; c < cyl; c++) at += mac_spt(c) * heads;
  return (at + head * mac_spt(cyl) + sector) * 512;
}
inline WrittenTrack mac_track(const std::vector<uint8_t>& blocks, unsigned cyl, unsigned head, unsigned heads) {
  CellWriter w;
  WrittenTrack t;
  unsigned spt = mac_spt(cyl);
  uint8_t side = uint8_t((head ? 0x20 : 0) | cyl >> 6), format = heads == 2 ? 0x22 : 0x02;
  std::vector<unsigned> order;  // 2:1: 0, 6, 1, 7, ... on a track of 12
  for (unsigned k = 0; k < spt; k++) order.push_back(k % 2 ? k / 2 + (spt + 1) / 2 : k / 2);
  for (int i = 0; i < 20; i++) w.sync10();
  for (unsigned s : order) {
    const uint8_t* d = blocks.data() + mac_offset(cyl, head, heads, s);
    if (s == cyl % spt) t.mark_from = w.c.size(), t.mark_cells = 24, t.lost = s;
    w.gcr(0xD5), w.gcr(0xAA), w.gcr(0x96);
    uint8_t h[4] = {uint8_t(cyl & 0x3F), uint8_t(s), side, format};
    for (uint8_t v : h) w.gcr(kSixes[v]);
    w.gcr(kSixes[h[0] ^ h[1] ^ h[2] ^ h[3]]);
    w.gcr(0xDE), w.gcr(0xAA);
    for (int i = 0; i < 5; i++) w.sync10();
    w.gcr(0xD5), w.gcr(0xAA), w.gcr(0xAD), w.gcr(kSixes[s]);
    uint8_t bytes[525] = {};
    for (int i = 0; i < 12; i++) bytes[i] = uint8_t(cyl * 16 + s + i);  // tags
    memcpy(bytes + 12, d, 512);
    if (s == (cyl + 3) % spt) t.data_cell = w.c.size() + 8 * 200 + 3, t.spoilt = s;
    // Three running checksums, c rotated left before each group, each
    // added into the next with its carry.
    unsigned a = 0, b = 0, c = 0;
    auto group = [&w](uint8_t x, uint8_t y, uint8_t z, bool three) {
      w.gcr(kSixes[(x >> 2 & 0x30) | (y >> 4 & 0x0C) | (z >> 6 & 0x03)]);
      w.gcr(kSixes[x & 0x3F]), w.gcr(kSixes[y & 0x3F]);
      if (three) w.gcr(kSixes[z & 0x3F]);
    };
    for (int k = 0; k < 175; k++) {
      bool lastg = k == 174;
      uint8_t x = bytes[3 * k], y = bytes[3 * k + 1], z = lastg ? 0 : bytes[3 * k + 2];
      c = (c & 0xFF) << 1;
      c |= c >> 8;
      a += x + (c >> 8);
      uint8_t ex = uint8_t(x ^ c);
      c &= 0xFF;
      b += y + (a >> 8);
      a &= 0xFF;
      uint8_t ey = uint8_t(y ^ a);
      c += z + (b >> 8);
      b &= 0xFF;
      uint8_t ez = uint8_t(z ^ b);
      group(ex, ey, ez, !lastg);
    }
    group(uint8_t(a), uint8_t(b), uint8_t(c), true);
    w.gcr(0xDE), w.gcr(0xAA);
    for (int i = 0; i < 5; i++) w.sync10();
  }
  size_t cells = mac_cells(cyl);
  while (w.c.size() + 10 <= cells) w.sync10();
  w.c.resize(cells, 0);
  t.cells = std::move(w.c);
  return t;
}

// ---- Flux of written tracks: `revs` revolutions of each, the first
// damaged where asked (a flipped cell in one sector's data, another's mark
// wiped), read in a drive turning at `rev_ns` a turn with 3 per cent of
// drift. Sides with no cells are not recorded.
inline FluxSide track_flux(const WrittenTrack& t, double rev_ns, unsigned revs, bool damage, std::mt19937& rng,
                           double drift = 0.03) {
  FluxSide side;
  if (t.cells.empty()) return side;
  for (unsigned r = 0; r < revs; r++) {
    Cells read = t.cells;
    if (damage && r == 0) {
      read[t.data_cell % read.size()] ^= 1;
      for (size_t k = 0; k < t.mark_cells; k++) read[(t.mark_from + k) % read.size()] = 0;
    }
    double ticks;
    side.revs.push_back(to_flux(read, rev_ns / double(read.size()), 25, drift * (r % 2 ? -1 : 1), rng, &ticks));
    side.ticks.push_back(ticks);
  }
  return side;
}

// The tracks as an SCP file, track side (cylinder * 2 + head).
inline std::vector<uint8_t> scp_of(const std::vector<WrittenTrack>& tracks, double rev_ns, unsigned revs, bool damage) {
  std::mt19937 rng(2024);
  std::vector<FluxSide> sides;
  for (const WrittenTrack& t : tracks) sides.push_back(track_flux(t, rev_ns, revs, damage, rng));
  return scp_file(sides);
}

// ---- G64: "GCR-1541", half tracks, each track's bytes and speed zone.
inline std::vector<uint8_t> g64_of(const std::vector<WrittenTrack>& tracks /* 1541 tracks from 1 */) {
  const unsigned half = 84;
  size_t most = 7928;
  std::vector<uint8_t> f = {'G', 'C', 'R', '-', '1', '5', '4', '1', 0, uint8_t(half), uint8_t(most), uint8_t(most >> 8)};
  f.resize(12 + 8 * half, 0);
  for (size_t i = 0; i < tracks.size(); i++) {
    const Cells& c = tracks[i].cells;
    size_t at = f.size(), bytes = (c.size() + 7) / 8;
    put32(f, 12 + 4 * 2 * i, uint32_t(at));
    unsigned spt = cbm_spt(unsigned(i + 1));
    put32(f, 12 + 4 * half + 4 * 2 * i, spt == 21 ? 3 : spt == 19 ? 2 : spt == 18 ? 1 : 0);
    f.resize(at + 2 + most, 0x55);
    f[at] = uint8_t(bytes), f[at + 1] = uint8_t(bytes >> 8);
    for (size_t k = 0; k < bytes; k++) f[at + 2 + k] = 0;
    for (size_t k = 0; k < c.size(); k++) f[at + 2 + k / 8] |= uint8_t(c[k] << (7 - k % 8));
  }
  return f;
}

// ---- WOZ: INFO, TMAP and TRKS chunks behind the header and its CRC-32.
inline uint32_t crc32_of(const uint8_t* p, size_t n) {
  uint32_t crc = ~0u;
  for (size_t i = 0; i < n; i++) {
    crc ^= p[i];
    for (int k = 0; k < 8; k++) crc = crc & 1 ? crc >> 1 ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}
// Version 1 or 2; disk type 1 (5¼": tracks[i] is track i, at quarter
// track 4i) or 2 (3½": tracks[i] is cylinder i / 2, side i % 2).
inline std::vector<uint8_t> woz_of(const std::vector<WrittenTrack>& tracks, unsigned version, unsigned type) {
  std::vector<uint8_t> f = {'W', 'O', 'Z', uint8_t('0' + version), 0xFF, 0x0A, 0x0D, 0x0A, 0, 0, 0, 0};
  auto chunk = [&f](const char* id, const std::vector<uint8_t>& data) {
    f.insert(f.end(), id, id + 4);
    f.resize(f.size() + 4);
    put32(f, f.size() - 4, uint32_t(data.size()));
    f.insert(f.end(), data.begin(), data.end());
  };
  std::vector<uint8_t> info(60, 0);
  info[0] = uint8_t(version), info[1] = uint8_t(type), info[2] = 1;
  memcpy(&info[5], "floppyjacket tests               ", 32);
  if (version == 2) info[37] = type == 2 ? 2 : 1, info[39] = type == 2 ? 16 : 32;
  chunk("INFO", info);
  std::vector<uint8_t> tmap(160, 0xFF);
  for (size_t i = 0; i < tracks.size(); i++)
    if (!tracks[i].cells.empty()) {
      if (type == 1) {
        for (int q = -1; q <= 1; q++)
          if (4 * int(i) + q >= 0) tmap[size_t(4 * int(i) + q)] = uint8_t(i);
      } else {
        tmap[i] = uint8_t(i);
      }
    }
  chunk("TMAP", tmap);
  auto packed = [](const Cells& c) {
    std::vector<uint8_t> b((c.size() + 7) / 8, 0);
    for (size_t k = 0; k < c.size(); k++) b[k / 8] |= uint8_t(c[k] << (7 - k % 8));
    return b;
  };
  if (version == 1) {
    std::vector<uint8_t> trks;
    for (const WrittenTrack& t : tracks) {
      std::vector<uint8_t> e(6656, 0), b = packed(t.cells);
      memcpy(e.data(), b.data(), std::min<size_t>(b.size(), 6646));
      e[6646] = uint8_t(b.size()), e[6647] = uint8_t(b.size() >> 8);
      e[6648] = uint8_t(t.cells.size()), e[6649] = uint8_t(t.cells.size() >> 8);
      e[6650] = 0xFF, e[6651] = 0xFF;
      trks.insert(trks.end(), e.begin(), e.end());
    }
    chunk("TRKS", trks);
  } else {
    // The track table, then each track's bits from a 512-byte block on.
    size_t table_at = f.size() + 8, block = (table_at + 1280 + 511) / 512;
    std::vector<uint8_t> trks(1280, 0), bits;
    for (size_t i = 0; i < tracks.size(); i++) {
      if (tracks[i].cells.empty()) continue;
      std::vector<uint8_t> b = packed(tracks[i].cells);
      b.resize((b.size() + 511) / 512 * 512, 0);
      size_t start = block + bits.size() / 512;
      trks[8 * i] = uint8_t(start), trks[8 * i + 1] = uint8_t(start >> 8);
      trks[8 * i + 2] = uint8_t(b.size() / 512), trks[8 * i + 3] = uint8_t(b.size() / 512 >> 8);
      put32(trks, 8 * i + 4, uint32_t(tracks[i].cells.size()));
      bits.insert(bits.end(), b.begin(), b.end());
    }
    trks.resize(block * 512 - table_at, 0);
    trks.insert(trks.end(), bits.begin(), bits.end());
    chunk("TRKS", trks);
  }
  put32(f, 8, crc32_of(f.data() + 12, f.size() - 12));
  return f;
}

}  // namespace fjtest
