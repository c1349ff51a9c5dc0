// Small files that unpack to the most a reader is given, each aimed at one
// reader's bounds: a KryoFlux stream of 255 MiB of the shortest flux, a
// set of streams whose 168 names come again and again in folders, an SCP
// revolution of 127 million flux, a PRI chunk of 255 MiB, a PSI file of 13
// million sector chunks. Written here through zip and xz, for the tests
// and the benchmarks alike (no test framework: only the standard library).
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

namespace fjtest::bombs {

// What a member may be at most: a little below the readers' bound.
constexpr size_t kMember = size_t(255) << 20;

inline bool sh(const std::string& cmd) { return std::system(cmd.c_str()) == 0; }

// Writes `total` bytes to f: `head`, then `unit` over and over (the last
// copy cut where the total ends).
inline void repeat(FILE* f, const std::vector<uint8_t>& head, const std::vector<uint8_t>& unit, size_t total) {
  fwrite(head.data(), 1, head.size(), f);
  std::vector<uint8_t> block;
  while (block.size() < (size_t(1) << 20)) block.insert(block.end(), unit.begin(), unit.end());
  for (size_t left = total - head.size(); left > 0;) {
    size_t k = std::min(left, block.size());
    fwrite(block.data(), 1, k, f);
    left -= k;
  }
}

// The bytes `write` gives, through xz -1, into path.
template <class Write>
bool xz_into(const std::string& path, Write write) {
  FILE* xz = popen(("xz -1 -T1 > '" + path + "'").c_str(), "w");
  if (!xz) return false;
  write(xz);
  return pclose(xz) == 0;
}

inline void put_le16(std::vector<uint8_t>& b, unsigned v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
inline void put_le32(std::vector<uint8_t>& b, uint32_t v) { put_le16(b, v & 0xFFFF), put_le16(b, v >> 16); }
inline void put_be32(std::vector<uint8_t>& b, uint32_t v) {
  for (int k = 3; k >= 0; k--) b.push_back(uint8_t(v >> 8 * k));
}

// A KryoFlux stream's opening out-of-band block (its information string).
inline std::vector<uint8_t> stream_head() {
  const char info[] = "sck=24027428.5714285, ick=3003428.5714285625";
  std::vector<uint8_t> b(4 + sizeof info - 1);
  b[0] = 0x0D, b[1] = 0x04, b[2] = uint8_t(sizeof info - 1), b[3] = 0;
  memcpy(b.data() + 4, info, sizeof info - 1);
  return b;
}

// One stream, track00.0.raw, of kMember bytes of the shortest flux a byte
// codes (0E, 14 ticks: a flux a byte) and no index pulse, in a zip (-9:
// about 260 KB).
inline bool kryoflux_stream_zip(const std::string& dir, const std::string& zip) {
  std::string raw = dir + "/track00.0.raw";
  FILE* f = fopen(raw.c_str(), "wb");
  if (!f) return false;
  repeat(f, stream_head(), {0x0E}, kMember);
  fclose(f);
  return sh("zip -q -9 -j '" + zip + "' '" + raw + "' && rm '" + raw + "'");
}

// 4,096 streams: the 168 names track00.0.raw to track83.1.raw in folders
// s00/, s01/, ... over and over, each a stream of 8 revolutions of 7,000
// flux of 2 and 3 cells at 250 kbit/s (no sync, so no sector), in a zip of
// about 1 MB. Every member is one file, linked under each name.
inline bool kryoflux_sets_zip(const std::string& dir, const std::string& zip) {
  std::vector<uint8_t> s = stream_head();
  uint32_t pos = 0;
  auto index = [&] {
    s.insert(s.end(), {0x0D, 0x02, 12, 0});
    put_le32(s, pos);
    s.insert(s.end(), 8, 0);
  };
  for (int r = 0; r < 8; r++) {
    index();
    for (int k = 0; k < 7000; k++, pos++) s.push_back(k % 2 ? 144 : 96);  // 4 and 6 µs
  }
  index();
  s.insert(s.end(), {0x0D, 0x0D, 0x0D, 0x0D});
  std::string one = dir + "/one.raw", sets = dir + "/sets";
  std::ofstream(one, std::ios::binary).write(reinterpret_cast<const char*>(s.data()), std::streamsize(s.size()));
  if (!sh("rm -rf '" + sets + "' && mkdir '" + sets + "'")) return false;
  for (int m = 0; m < 4096; m++) {
    char name[64];
    snprintf(name, sizeof name, "/s%02d", m / 168);
    std::string folder = sets + name;
    if (m % 168 == 0 && !sh("mkdir '" + folder + "'")) return false;
    snprintf(name, sizeof name, "/track%02d.%d.raw", m % 168 / 2, m % 2);
    if (link(one.c_str(), (folder + name).c_str()) != 0) return false;
  }
  return sh("cd '" + sets + "' && zip -q -r -9 '" + zip + "' . && cd .. && rm -rf '" + sets + "' '" + one + "'");
}

// An SCP file of one track side and one revolution, whose flux count is
// all the intervals that fit in kMember (some 127 million of 80 ticks), xz'd.
inline bool scp_one_revolution_xz(const std::string& path) {
  const size_t trk = 0x10 + 4 * 168;  // the track's header, after the table
  std::vector<uint8_t> h(trk + 4, 0);
  memcpy(h.data(), "SCP", 3);
  h[3] = 0x19, h[4] = 0x80, h[5] = 1, h[6] = 0, h[7] = 0, h[8] = 0x01;
  h[0x10] = uint8_t(trk), h[0x11] = uint8_t(trk >> 8);
  memcpy(h.data() + trk, "TRK", 3);
  uint32_t count = uint32_t((kMember - h.size() - 12) / 2);
  put_le32(h, 8000000);  // 200 ms in 25 ns ticks
  put_le32(h, count);
  put_le32(h, 16);  // the flux right after the track's header
  return xz_into(path, [&](FILE* xz) { repeat(xz, h, {0x00, 0x50}, h.size() + 2 * size_t(count)); });
}

// PCE's chunk CRC, as the tests compute it: bit by bit.
inline uint32_t pce_crc(const std::vector<uint8_t>& b) {
  uint32_t crc = 0;
  for (uint8_t v : b) {
    crc ^= uint32_t(v) << 24;
    for (int k = 0; k < 8; k++) crc = crc & 0x80000000u ? crc << 1 ^ 0x1EDC6F41u : crc << 1;
  }
  return crc;
}
inline std::vector<uint8_t> pce_chunk(const char* id, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> b(id, id + 4);
  put_be32(b, uint32_t(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  put_be32(b, pce_crc(b));
  return b;
}

// A PRI file of one track whose DATA chunk takes the rest of kMember (its
// CRC left as 0: the CRC is computed over it all the same), xz'd.
inline bool pri_one_chunk_xz(const std::string& path) {
  std::vector<uint8_t> h = pce_chunk("PRI ", {0, 0, 0, 0});
  std::vector<uint8_t> trak = pce_chunk("TRAK", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x86, 0xA0, 0, 0x07, 0xA1, 0x20});
  h.insert(h.end(), trak.begin(), trak.end());
  h.insert(h.end(), {'D', 'A', 'T', 'A'});
  uint32_t size = uint32_t(kMember - h.size() - 8);
  put_be32(h, size);
  return xz_into(path, [&](FILE* xz) {
    repeat(xz, h, {0x4E}, h.size() + size);
    fwrite("\0\0\0\0", 1, 4, xz);
  });
}

// A PSI file of 13 million SECT chunks of 20 bytes, each the same 8 KiB
// sector 1 of cylinder 0, head 0, without data, xz'd.
inline bool psi_sector_chunks_xz(const std::string& path) {
  std::vector<uint8_t> h = pce_chunk("PSI ", {0, 0, 2, 0});
  std::vector<uint8_t> sect = pce_chunk("SECT", {0, 0, 0, 1, 0x20, 0x00, 0, 0});
  return xz_into(path, [&](FILE* xz) { repeat(xz, h, sect, h.size() + sect.size() * 13000000); });
}

}  // namespace fjtest::bombs
