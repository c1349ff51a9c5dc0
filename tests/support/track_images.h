// Track and sector images written by hand from raw images, as the tools of
// other machines write them: Atari ST MSA, PC-98 D88, and ImageDisk with
// any tracks at all (extra sectors, extra tracks, unreadable ones).
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace fjtest {

using Bytes = std::vector<uint8_t>;

inline void put_be16(Bytes& b, unsigned v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
inline void put_le16(Bytes& b, unsigned v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void put_le32(Bytes& b, uint32_t v) {
  put_le16(b, v & 0xFFFF);
  put_le16(b, v >> 16);
}

// An MSA image of cylinders [first, last] of a raw disk: each track
// run-length compressed (runs of four or more, and every 0xE5) when that
// makes it shorter, else stored as it is.
inline Bytes make_msa(const Bytes& raw, unsigned spt, unsigned sides, unsigned first, unsigned last) {
  Bytes b;
  put_be16(b, 0x0E0F);
  put_be16(b, spt);
  put_be16(b, sides - 1);
  put_be16(b, first);
  put_be16(b, last);
  size_t track = size_t(spt) * 512;
  for (unsigned c = first; c <= last; c++)
    for (unsigned h = 0; h < sides; h++) {
      const uint8_t* t = raw.data() + (size_t(c) * sides + h) * track;
      Bytes packed;
      for (size_t i = 0; i < track;) {
        size_t run = 1;
        while (i + run < track && t[i + run] == t[i] && run < 0xFFFF) run++;
        if (run >= 4 || t[i] == 0xE5) {
          packed.push_back(0xE5);
          packed.push_back(t[i]);
          put_be16(packed, unsigned(run));
          i += run;
        } else {
          packed.push_back(t[i++]);
        }
      }
      bool shorter = packed.size() < track;
      put_be16(b, unsigned(shorter ? packed.size() : track));
      if (shorter) b.insert(b.end(), packed.begin(), packed.end());
      else b.insert(b.end(), t, t + track);
    }
  return b;
}

// A D88 image of a raw disk with sectors of `size` bytes, each track's
// sectors in the order given by `order` (numbers from 1), each sector's
// status as `status` says (0 normal, 0xB0 a data CRC error, ...).
inline Bytes make_d88(const Bytes& raw, unsigned cyls, unsigned heads, unsigned spt, unsigned size,
                      const std::vector<unsigned>& order,
                      std::function<uint8_t(unsigned c, unsigned h, unsigned s)> status = nullptr) {
  Bytes b(0x2B0, 0);
  const char name[] = "HANDMADE";
  std::copy(name, name + 8, b.begin());
  b[0x1B] = size == 1024 ? 0x20 : 0x00;  // 2HD, or 2D
  unsigned code = 0;
  while ((128u << code) < size) code++;
  for (unsigned c = 0; c < cyls; c++)
    for (unsigned h = 0; h < heads; h++) {
      size_t k = size_t(c) * 2 + h;
      uint32_t at = uint32_t(b.size());
      for (int i = 0; i < 4; i++) b[0x20 + 4 * k + i] = uint8_t(at >> 8 * i);
      for (unsigned s : order) {
        uint8_t st = status ? status(c, h, s) : 0;
        b.insert(b.end(), {uint8_t(c), uint8_t(h), uint8_t(s), uint8_t(code)});
        put_le16(b, unsigned(order.size()));
        b.insert(b.end(), {0x00, 0x00, st, 0, 0, 0, 0, 0});
        put_le16(b, size);
        const uint8_t* d = raw.data() + ((size_t(c) * heads + h) * spt + (s - 1)) * size;
        b.insert(b.end(), d, d + size);
      }
    }
  uint32_t total = uint32_t(b.size());
  for (int i = 0; i < 4; i++) b[0x1C + i] = uint8_t(total >> 8 * i);
  return b;
}

// ImageDisk tracks of 512-byte sectors, as given: each sector's number,
// its bytes, and whether it was read (type 1) or not (type 0, no data).
struct ImdSector {
  unsigned number;
  Bytes data;
  bool readable = true;
};
struct ImdTrack {
  unsigned cylinder, head;
  std::vector<ImdSector> sectors;
};
inline Bytes make_imd_tracks(const std::vector<ImdTrack>& tracks) {
  std::string head = "IMD 1.18: 01/01/2000 00:00:00\r\nwritten by hand\x1a";
  Bytes b(head.begin(), head.end());
  for (const ImdTrack& t : tracks) {
    b.insert(b.end(), {5, uint8_t(t.cylinder), uint8_t(t.head), uint8_t(t.sectors.size()), 2});
    for (const ImdSector& s : t.sectors) b.push_back(uint8_t(s.number));
    for (const ImdSector& s : t.sectors) {
      b.push_back(s.readable ? 1 : 0);
      if (s.readable) b.insert(b.end(), s.data.begin(), s.data.end());
    }
  }
  return b;
}

// The ImageDisk tracks of a raw disk of 512-byte sectors.
inline std::vector<ImdTrack> imd_tracks_of(const Bytes& raw, unsigned cyls, unsigned heads, unsigned spt) {
  std::vector<ImdTrack> tracks;
  for (unsigned c = 0; c < cyls; c++)
    for (unsigned h = 0; h < heads; h++) {
      ImdTrack t{c, h, {}};
      for (unsigned s = 0; s < spt; s++) {
        const uint8_t* d = raw.data() + ((size_t(c) * heads + h) * spt + s) * 512;
        t.sectors.push_back({s + 1, Bytes(d, d + 512)});
      }
      tracks.push_back(std::move(t));
    }
  return tracks;
}


// One side of a track written as a controller formats it, as MFM cells
// packed eight a byte, most significant first: gaps, then each sector's
// ID and data field behind their syncs, each closed by its CRC.
inline uint16_t mfm_crc(const uint8_t* p, size_t n, uint16_t crc = 0xFFFF) {
  for (size_t i = 0; i < n; i++) {
    crc ^= uint16_t(p[i] << 8);
    for (int k = 0; k < 8; k++) crc = uint16_t(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
  }
  return crc;
}
struct MfmWriter {
  Bytes packed;
  size_t cells = 0;
  unsigned last = 0;
  void cell(unsigned c) {
    if (cells % 8 == 0) packed.push_back(0);
    if (c) packed.back() |= uint8_t(0x80 >> cells % 8);
    cells++;
  }
  void byte(uint8_t v, int n = 1) {
    while (n-- > 0)
      for (int k = 7; k >= 0; k--) {
        unsigned d = v >> k & 1;
        cell(!last && !d);
        cell(d);
        last = d;
      }
  }
  void field(const Bytes& b) {
    byte(0x00, 12);
    for (int s = 0; s < 3; s++)
      for (int k = 15; k >= 0; k--) cell(0x4489 >> k & 1);
    last = 1;
    Bytes all = {0xA1, 0xA1, 0xA1};
    all.insert(all.end(), b.begin(), b.end());
    uint16_t crc = mfm_crc(all.data(), all.size());
    for (uint8_t v : b) byte(v);
    byte(uint8_t(crc >> 8));
    byte(uint8_t(crc));
  }
};
// Track (c, h) of a raw disk of 512-byte sectors: `total` cells in all.
inline Bytes mfm_track(const Bytes& raw, unsigned c, unsigned h, unsigned heads, unsigned spt, size_t total) {
  MfmWriter w;
  w.byte(0x4E, 80);
  for (unsigned s = 1; s <= spt; s++) {
    w.field({0xFE, uint8_t(c), uint8_t(h), uint8_t(s), 2});
    w.byte(0x4E, 22);
    const uint8_t* d = raw.data() + ((size_t(c) * heads + h) * spt + s - 1) * 512;
    Bytes data = {0xFB};
    data.insert(data.end(), d, d + 512);
    w.field(data);
    w.byte(0x4E, spt > 9 ? 54 : 80);
  }
  while (w.cells + 16 <= total) w.byte(0x4E);
  while (w.cells < total) w.cell(0);
  return w.packed;
}

// A raw FAT floppy of 512-byte sectors in the bit-cell formats, track by
// track as mfm_track writes it (`cells` a track: 100,000 for a double
// density disk, 200,000 for high density).
struct Floppy {
  const Bytes& raw;
  unsigned cyls, heads, spt;
  size_t cells;
  Bytes track(unsigned c, unsigned h) const { return mfm_track(raw, c, h, heads, spt, cells); }
};

inline Bytes make_hxc_mfm(const Floppy& f) {
  Bytes b = {'H', 'X', 'C', 'M', 'F', 'M', 0};
  put_le16(b, f.cyls);
  b.push_back(uint8_t(f.heads));
  put_le16(b, 300);
  put_le16(b, f.cells > 150000 ? 500 : 250);
  b.push_back(7);
  put_le32(b, 19);
  size_t at = 19 + 11 * size_t(f.cyls) * f.heads;
  Bytes tracks;
  for (unsigned c = 0; c < f.cyls; c++)
    for (unsigned h = 0; h < f.heads; h++) {
      Bytes t = f.track(c, h);
      put_le16(b, c);
      b.push_back(uint8_t(h));
      put_le32(b, uint32_t(t.size()));
      put_le32(b, uint32_t(at + tracks.size()));
      tracks.insert(tracks.end(), t.begin(), t.end());
    }
  b.insert(b.end(), tracks.begin(), tracks.end());
  return b;
}

// A Floppy's tracks as the images below lay them out, physical track by
// head: tracks[k] is track k / heads, head k % heads. A test may change
// them (rotate one, spoil a sector, add tracks) before writing the image.
inline std::vector<Bytes> tracks_of(const Floppy& f) {
  std::vector<Bytes> tracks;
  for (unsigned c = 0; c < f.cyls; c++)
    for (unsigned h = 0; h < f.heads; h++) tracks.push_back(f.track(c, h));
  return tracks;
}

// Sector s (from 1) of a track mfm_track wrote with spt sectors: a byte of
// its data turned over, so that its CRC fails.
inline void spoil_sector(Bytes& track, unsigned spt, unsigned s) {
  size_t at = 80 + size_t(s - 1) * (22 + 22 + 530 + (spt > 9 ? 54 : 80)) + 60 + 100;  // in MFM bytes
  track[2 * at] ^= 0xFF;
}

// The `cells` cells of a packed track, started `by` cells later: the
// first `by` of them come round at the end.
inline Bytes rotate_cells(const Bytes& packed, size_t cells, size_t by) {
  Bytes out((cells + 7) / 8, 0);
  for (size_t i = 0; i < cells; i++) {
    size_t from = (i + by) % cells;
    if (packed[from / 8] >> (7 - from % 8) & 1) out[i / 8] |= uint8_t(0x80 >> i % 8);
  }
  return out;
}

// An 86F image of the tracks (laid out as tracks_of does), `cells` cells
// each, given by count, each track's index at `index`.
inline Bytes make_86f(const std::vector<Bytes>& tracks, unsigned heads, size_t cells, uint32_t index = 0) {
  Bytes b = {'8', '6', 'B', 'F', 0x0C, 0x02};
  put_le16(b, 0x1080 | (heads == 2 ? 8 : 0) | (cells > 150000 ? 2 : 0));
  b.resize(8 + 4 * 512, 0);
  for (size_t k = 0; k < tracks.size(); k++) {
    size_t at = b.size();
    for (int i = 0; i < 4; i++) b[8 + 4 * k + i] = uint8_t(at >> 8 * i);
    put_le16(b, cells > 150000 ? 0x08 : 0x0A);  // MFM, at 500 or 250 kbit/s
    put_le32(b, uint32_t(cells));
    put_le32(b, index);
    b.insert(b.end(), tracks[k].begin(), tracks[k].end());
  }
  return b;
}
inline Bytes make_86f(const Floppy& f) { return make_86f(tracks_of(f), f.heads, f.cells); }

inline void put_pce_chunk(Bytes& b, const char* id, const Bytes& data) {
  size_t at = b.size();
  b.insert(b.end(), id, id + 4);
  put_be16(b, unsigned(data.size() >> 16));
  put_be16(b, unsigned(data.size() & 0xFFFF));
  b.insert(b.end(), data.begin(), data.end());
  uint32_t crc = 0;
  for (size_t i = at; i < b.size(); i++) {
    crc ^= uint32_t(b[i]) << 24;
    for (int k = 0; k < 8; k++) crc = crc & 0x80000000u ? crc << 1 ^ 0x1EDC6F41u : crc << 1;
  }
  put_be16(b, crc >> 16);
  put_be16(b, crc & 0xFFFF);
}
inline Bytes be32_bytes(std::initializer_list<uint32_t> vs) {
  Bytes b;
  for (uint32_t v : vs) put_be16(b, v >> 16), put_be16(b, v & 0xFFFF);
  return b;
}

// A PRI image of the tracks (laid out as tracks_of does), each TRAK chunk
// giving `cells` cells, whatever its DATA chunk holds.
inline Bytes make_pri(const std::vector<Bytes>& tracks, unsigned heads, size_t cells) {
  Bytes b;
  put_pce_chunk(b, "PRI ", {0, 0, 0, 0});
  for (size_t k = 0; k < tracks.size(); k++) {
    uint32_t c = uint32_t(k / heads), h = uint32_t(k % heads);
    put_pce_chunk(b, "TRAK", be32_bytes({c, h, uint32_t(cells), uint32_t(cells * 5)}));
    put_pce_chunk(b, "DATA", tracks[k]);
  }
  put_pce_chunk(b, "END ", {});
  return b;
}
inline Bytes make_pri(const Floppy& f) { return make_pri(tracks_of(f), f.heads, f.cells); }

inline Bytes make_psi(const Floppy& f) {
  Bytes b;
  put_pce_chunk(b, "PSI ", {0, 0, 2, 0});
  for (unsigned c = 0; c < f.cyls; c++)
    for (unsigned h = 0; h < f.heads; h++)
      for (unsigned s = 1; s <= f.spt; s++) {
        put_pce_chunk(b, "SECT", {uint8_t(c >> 8), uint8_t(c), uint8_t(h), uint8_t(s), 2, 0, 0, 0});
        const uint8_t* d = f.raw.data() + ((size_t(c) * f.heads + h) * f.spt + s - 1) * 512;
        put_pce_chunk(b, "DATA", Bytes(d, d + 512));
      }
  put_pce_chunk(b, "END ", {});
  return b;
}

// A TransCopy image of the tracks (laid out as tracks_of does: physical
// tracks 0, 1, 2, ...; an empty one not recorded), of a disk whose drive
// stepped `step` tracks a cylinder.
inline Bytes make_transcopy(const std::vector<Bytes>& tracks, unsigned heads, size_t cells, unsigned step = 1) {
  Bytes b(0x4000, 0);
  b[0] = 0x5A, b[1] = 0xA5;
  b[0x100] = cells > 150000 ? 0x02 : 0x07;
  b[0x101] = 0, b[0x102] = uint8_t(tracks.size() / heads - 1), b[0x103] = uint8_t(heads), b[0x104] = uint8_t(step);
  for (size_t i = 0; i < tracks.size(); i++) {
    if (tracks[i].empty()) continue;
    size_t k = i / heads * 2 + i % heads;
    const Bytes& t = tracks[i];
    size_t at = b.size();
    b[0x305 + 2 * k] = uint8_t(at >> 16), b[0x306 + 2 * k] = uint8_t(at >> 8);
    b[0x505 + 2 * k] = uint8_t(t.size()), b[0x506 + 2 * k] = uint8_t(t.size() >> 8);
    b[0x706 + 2 * k] = b[0x100];
    b.insert(b.end(), t.begin(), t.end());
    b.resize((b.size() + 255) / 256 * 256, 0);
  }
  return b;
}
inline Bytes make_transcopy(const Floppy& f) { return make_transcopy(tracks_of(f), f.heads, f.cells); }

}  // namespace fjtest
