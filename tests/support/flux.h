// Flux images made here from a raw image, as imaging hardware reads a disk:
// each track side formatted into MFM cells as a controller writes it, then
// read back as flux intervals with the jitter of a real head and a drive
// whose speed drifts within each turn, several revolutions of each, written
// as an SCP file or as KryoFlux stream files.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/mfm_cells.h"

namespace fjtest {

// How a disk was recorded and how the drive that reads it turns.
struct FluxShape {
  unsigned cylinders, heads, sectors;  // of 512 bytes
  unsigned cells;                      // a revolution's cells as written
  double cell_ns;                      // a cell's length in the reading drive
};

inline const FluxShape kFlux360K = {40, 2, 9, 100000, 2000};    // 250 kbit/s, 300 rpm
inline const FluxShape kFlux1440K = {80, 2, 18, 200000, 1000};  // 500 kbit/s, 300 rpm
inline const FluxShape kFlux1200K = {80, 2, 15, 166667, 1000};  // 500 kbit/s, 360 rpm
inline const FluxShape kFlux360KIn1200KDrive = {40, 2, 9, 100000, 1666.67};  // at 360 rpm

// One track side of the raw image as cells: sectors 1 to N, each ID and
// data field with its syncs and CRCs. Where the `spoilt`th sector's fields
// begin (cell offsets) is kept in fields, to damage a revolution.
inline std::vector<uint8_t> format_track(const std::vector<uint8_t>& raw, const FluxShape& s, unsigned c, unsigned h,
                                         std::vector<size_t>* fields = nullptr) {
  MfmTrack t;
  t.bytes(std::vector<uint8_t>(80, 0x4E));
  for (unsigned r = 1; r <= s.sectors; r++) {
    size_t at = ((size_t(c) * s.heads + h) * s.sectors + r - 1) * 512;
    if (fields) fields->push_back(t.cells.size());
    t.sector(uint8_t(c), uint8_t(h), uint8_t(r), std::vector<uint8_t>(raw.begin() + at, raw.begin() + at + 512));
    t.bytes(std::vector<uint8_t>(50, 0x4E));
  }
  while (t.cells.size() < s.cells) t.byte(0x4E);
  t.cells.resize(s.cells);
  return t.cells;
}

// The cells as flux intervals of `tick_ns` ticks: each transition moved by
// up to 4 per cent of a cell at random, the drive's speed drifting by `drift`
// (a fraction) over the turn. *ticks is the revolution's length.
inline std::vector<uint32_t> to_flux(const std::vector<uint8_t>& cells, double cell_ns, double tick_ns,
                                     double drift, std::mt19937& rng, double* ticks) {
  std::vector<uint32_t> flux;
  double now = 0, last = 0, cell = 0;
  const double turn = double(cells.size()), spread = 0.08 * cell_ns / tick_ns;
  for (size_t i = 0; i < cells.size(); i++) {
    if (i % 64 == 0) cell = cell_ns / tick_ns * (1 + drift * std::sin(2 * M_PI * double(i) / turn));
    now += cell;
    if (!cells[i]) continue;
    double at = now + (double(rng()) / 4294967296.0 - 0.5) * spread;
    if (at > last) flux.push_back(uint32_t(std::lround(at - last))), last = std::round(at);
  }
  *ticks = now;
  return flux;
}

// Every track side of the disk as `revs` revolutions of flux, each
// revolution's cells first spoilt as `spoil` says, given the revolution,
// the side's cylinder and head, its cells and where each sector's fields
// begin (null: none is).
struct FluxSide {
  std::vector<std::vector<uint32_t>> revs;
  std::vector<double> ticks;
};
using Spoil = std::function<void(unsigned rev, unsigned c, unsigned h, std::vector<uint8_t>& cells,
                                 const std::vector<size_t>& fields)>;
inline std::vector<FluxSide> spoilt_flux(const std::vector<uint8_t>& raw, const FluxShape& s, double tick_ns,
                                         unsigned revs, const Spoil& spoil, double drift = 0.03) {
  std::mt19937 rng(12345);
  std::vector<FluxSide> sides;
  for (unsigned c = 0; c < s.cylinders; c++)
    for (unsigned h = 0; h < s.heads; h++) {
      std::vector<size_t> fields;
      std::vector<uint8_t> cells = format_track(raw, s, c, h, &fields);
      FluxSide side;
      for (unsigned r = 0; r < revs; r++) {
        std::vector<uint8_t> read = cells;
        if (spoil) spoil(r, c, h, read, fields);
        double ticks;
        side.revs.push_back(to_flux(read, s.cell_ns, tick_ns, drift * (r % 2 ? -1 : 1), rng, &ticks));
        side.ticks.push_back(ticks);
      }
      sides.push_back(std::move(side));
    }
  return sides;
}

// A sector's data spoilt (a flipped cell), or its ID lost (its syncs
// wiped), in a track's cells; k counts the sectors from 0.
inline void spoil_data(std::vector<uint8_t>& cells, const std::vector<size_t>& fields, unsigned k) {
  cells[fields[k] + 16 * (12 + 3 + 7 + 22 + 12 + 3 + 100) + 3] ^= 1;
}
inline void spoil_id(std::vector<uint8_t>& cells, const std::vector<size_t>& fields, unsigned k) {
  std::fill_n(cells.begin() + ptrdiff_t(fields[k]) + 16 * 12, 16 * 3, uint8_t(0));
}

// As spoilt_flux; when damage is set, every side's first revolution loses
// a sector's data and another sector's ID.
inline std::vector<FluxSide> disk_flux(const std::vector<uint8_t>& raw, const FluxShape& s, double tick_ns,
                                       unsigned revs, bool damage, double drift = 0.03) {
  Spoil first = [&s](unsigned r, unsigned c, unsigned h, std::vector<uint8_t>& cells, const std::vector<size_t>& fields) {
    if (r != 0) return;
    unsigned a = (c + h) % s.sectors, b = (a + 3) % s.sectors;
    spoil_data(cells, fields, a);
    spoil_id(cells, fields, b);
  };
  return spoilt_flux(raw, s, tick_ns, revs, damage ? first : Spoil(), drift);
}

inline void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; k++) b[at + k] = uint8_t(v >> 8 * k);
}

// An SCP file of the sides (track cylinder * 2 + head), 25 ns ticks; a
// side without revolutions is not recorded.
inline std::vector<uint8_t> scp_file(const std::vector<FluxSide>& sides) {
  unsigned revs = 0;
  for (const FluxSide& s : sides) revs = std::max(revs, unsigned(s.revs.size()));
  std::vector<uint8_t> f(0x10 + 168 * 4, 0);
  memcpy(f.data(), "SCP", 3);
  f[3] = 0x19, f[4] = 0x80, f[5] = uint8_t(revs), f[6] = 0, f[7] = uint8_t(sides.size() - 1);
  f[8] = 0x01;  // read from the index
  for (size_t t = 0; t < sides.size(); t++) {
    if (sides[t].revs.empty()) continue;
    size_t at = f.size();
    put32(f, 0x10 + 4 * t, uint32_t(at));
    f.resize(at + 4 + 12 * revs);
    memcpy(&f[at], "TRK", 3);
    f[at + 3] = uint8_t(t);
    for (unsigned r = 0; r < revs; r++) {
      size_t from = f.size();
      for (uint32_t v : sides[t].revs[r]) {
        for (; v >= 0x10000; v -= 0x10000) f.push_back(0), f.push_back(0);
        f.push_back(uint8_t(v >> 8)), f.push_back(uint8_t(v));
      }
      put32(f, at + 4 + 12 * r, uint32_t(std::lround(sides[t].ticks[r])));
      put32(f, at + 8 + 12 * r, uint32_t((f.size() - from) / 2));
      put32(f, at + 12 + 12 * r, uint32_t(from - at));
    }
  }
  uint32_t sum = 0;
  for (size_t i = 0x10; i < f.size(); i++) sum += f[i];
  put32(f, 0x0C, sum);
  return f;
}

// One side as a KryoFlux stream (ticks of the 24.027428 MHz sample clock):
// an index block before each revolution and after the last, the end block.
inline std::vector<uint8_t> kryoflux_stream(const FluxSide& side) {
  std::vector<uint8_t> s;
  uint32_t pos = 0;
  auto oob = [&](uint8_t type, const std::vector<uint8_t>& payload) {
    s.push_back(0x0D), s.push_back(type), s.push_back(uint8_t(payload.size())), s.push_back(uint8_t(payload.size() >> 8));
    s.insert(s.end(), payload.begin(), payload.end());
  };
  std::string info = "sck=24027428.5714285, ick=3003428.5714285625";
  oob(0x04, std::vector<uint8_t>(info.begin(), info.end()));
  auto index = [&] {
    std::vector<uint8_t> p(12, 0);
    put32(p, 0, pos);
    oob(0x02, p);
  };
  for (const auto& rev : side.revs) {
    index();
    for (uint32_t v : rev) {
      for (; v >= 0x10000; v -= 0x10000) s.push_back(0x0B), pos++;
      if (v >= 0x0E && v <= 0xFF) {
        s.push_back(uint8_t(v)), pos++;
      } else if (v < 0x800) {
        s.push_back(uint8_t(v >> 8)), s.push_back(uint8_t(v)), pos += 2;
      } else {
        s.push_back(0x0C), s.push_back(uint8_t(v >> 8)), s.push_back(uint8_t(v)), pos += 3;
      }
    }
  }
  index();
  std::vector<uint8_t> end(8, 0);
  put32(end, 0, pos);
  oob(0x03, end);
  s.insert(s.end(), {0x0D, 0x0D, 0x0D, 0x0D});
  return s;
}

// A zlib stream of the bytes, stored without compressing them, as zlib's
// uncompress reads any stream: blocks of up to 65,535 bytes, then the
// bytes' Adler-32.
inline std::vector<uint8_t> zlib_stored(const std::vector<uint8_t>& b) {
  std::vector<uint8_t> z = {0x78, 0x01};
  size_t at = 0;
  do {
    size_t k = std::min<size_t>(b.size() - at, 0xFFFF);
    z.push_back(at + k == b.size());  // the last block, stored
    z.push_back(uint8_t(k)), z.push_back(uint8_t(k >> 8)), z.push_back(uint8_t(~k)), z.push_back(uint8_t(~k >> 8));
    z.insert(z.end(), b.begin() + ptrdiff_t(at), b.begin() + ptrdiff_t(at + k));
    at += k;
  } while (at < b.size());
  uint32_t s1 = 1, s2 = 0;
  for (uint8_t v : b) s1 = (s1 + v) % 65521, s2 = (s2 + s1) % 65521;
  for (uint32_t v : {s2 >> 8, s2, s1 >> 8, s1}) z.push_back(uint8_t(v));
  return z;
}

// An MFI file of the sides (cylinder by cylinder, head by head), their flux
// in units of 1/200,000,000 of a turn: as MAME writes it, each value the
// time to a transition, or as MESS did, each a cell of magnetisation
// turned one way or the other, the transitions between them. Of a file of
// half or quarter tracks (resolution 1 or 2), each whole track is the
// side's and the steps between hold `between`'s sides (none: not recorded).
inline std::vector<uint8_t> mfi_file(const std::vector<FluxSide>& sides, unsigned cylinders, unsigned heads, bool mess,
                                     unsigned resolution = 0, const std::vector<FluxSide>* between = nullptr) {
  const size_t entries = size_t(cylinders << resolution) * heads, table = 32;
  std::vector<uint8_t> f(table + 16 * entries, 0);
  memcpy(f.data(), mess ? "MESSFLOPPYIMAGE" : "MAMEFLOPPYIMAGE", 16);
  put32(f, 16, cylinders | resolution << 30);
  put32(f, 20, heads);
  put32(f, 24, 0x20202020);  // 3.5"
  for (size_t i = 0; i < entries; i++) {
    size_t step = i / heads, side = (step >> resolution) * heads + i % heads;
    bool whole = (step & ((1u << resolution) - 1)) == 0;
    if (!whole && !between) continue;
    const std::vector<uint32_t>& flux = (whole ? sides : *between).at(side).revs.at(0);
    std::vector<uint8_t> track;
    auto value = [&track](uint32_t v) {
      for (int k = 0; k < 4; k++) track.push_back(uint8_t(v >> 8 * k));
    };
    uint64_t sum = 0;
    for (size_t k = 0; k < flux.size(); k++) {
      value(mess ? uint32_t(k % 2) << 28 | flux[k] : flux[k]);
      sum += flux[k];
    }
    if (mess) value(uint32_t(flux.size() % 2) << 28 | uint32_t(200000000 - std::min<uint64_t>(sum, 199000000)));
    std::vector<uint8_t> z = zlib_stored(track);
    put32(f, table + 16 * i, uint32_t(f.size()));
    put32(f, table + 16 * i + 4, uint32_t(z.size()));
    put32(f, table + 16 * i + 8, uint32_t(track.size()));
    f.insert(f.end(), z.begin(), z.end());
  }
  return f;
}

// A KryoFlux tick in nanoseconds.
constexpr double kKryoFluxTickNs = 1e9 / 24027428.5714285;

// A zip of one stream a side, as imaging software names them, made with
// zip in a scratch folder `dir`/kf.
inline std::vector<uint8_t> kryoflux_zip(const std::string& dir, const std::vector<FluxSide>& sides, unsigned heads,
                                         unsigned step = 1) {
  std::string kf = dir + "/kf";
  if (std::system(("rm -rf '" + kf + "' && mkdir '" + kf + "'").c_str()) != 0) return {};
  for (size_t i = 0; i < sides.size(); i++) {
    char name[32];
    snprintf(name, sizeof name, "/track%02u.%u.raw", unsigned(i / heads) * step, unsigned(i % heads));
    std::vector<uint8_t> s = kryoflux_stream(sides[i]);
    std::ofstream(kf + name, std::ios::binary).write(reinterpret_cast<const char*>(s.data()), std::streamsize(s.size()));
  }
  if (std::system(("cd '" + kf + "' && zip -q -r ../kf.zip . && cd .. && rm -rf kf").c_str()) != 0) return {};
  std::ifstream in(dir + "/kf.zip", std::ios::binary);
  std::vector<uint8_t> z((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove((dir + "/kf.zip").c_str());
  return z;
}

}  // namespace fjtest
