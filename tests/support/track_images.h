// Track and sector images written by hand from raw images, as the tools of
// other machines write them: Atari ST MSA, PC-98 D88, and ImageDisk with
// any tracks at all (extra sectors, extra tracks, unreadable ones).
#pragma once
#include <cstdint>
#include <functional>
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

}  // namespace fjtest
