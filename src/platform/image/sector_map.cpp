// Sectors gathered from an archival image, laid out as a raw image.
#include "platform/image/sector_map.h"

#include <algorithm>
#include <cstring>

namespace dos::image {
namespace {

// The value seen most often; ties go to the larger when prefer_large.
unsigned mode(const std::map<unsigned, unsigned>& counts, bool prefer_large) {
  unsigned best = 0, seen = 0;
  for (auto [v, c] : counts)
    if (c > seen || (c == seen && prefer_large)) best = v, seen = c;
  return best;
}

}  // namespace

SectorMap::Sector* SectorMap::slot(unsigned cyl, unsigned head, unsigned number, size_t size,
                                   bool has_data, const char* why) {
  auto [it, fresh] =
      sectors_.try_emplace(key(cyl, head, number), Sector{size, false, Sector::none, 0, nullptr, why});
  if (!has_data || (!fresh && it->second.readable)) return nullptr;
  return &it->second;
}

bool SectorMap::add(unsigned cyl, unsigned head, unsigned number, const uint8_t* data, size_t size,
                    const char* why) {
  Sector* s = slot(cyl, head, number, size, data != nullptr, why);
  if (!s) return true;
  if (pool_.size() + size > kMaxDecoded) return false;
  *s = Sector{size, true, Sector::pooled, pool_.size(), nullptr, nullptr};
  pool_.insert(pool_.end(), data, data + size);
  return true;
}

void SectorMap::add_in_place(unsigned cyl, unsigned head, unsigned number, const uint8_t* data, size_t size,
                             bool readable, const char* why) {
  if (Sector* s = slot(cyl, head, number, size, data != nullptr, why))
    *s = Sector{size, readable, Sector::in_place, 0, data, readable ? nullptr : why};
}

void SectorMap::add_filled(unsigned cyl, unsigned head, unsigned number, uint8_t fill, size_t size,
                           bool readable, const char* why) {
  if (Sector* s = slot(cyl, head, number, size, true, why))
    *s = Sector{size, readable, Sector::filled, fill, nullptr, readable ? nullptr : why};
}

void SectorMap::count(unsigned cyl, unsigned head, unsigned& known, unsigned& readable) const {
  known = readable = 0;
  for (auto it = sectors_.lower_bound(key(cyl, head, 0)); it != sectors_.end() && it->first <= key(cyl, head, 0xFF);
       ++it)
    known++, readable += it->second.readable;
}

Result SectorMap::build(Raw& out) const {
  out = Raw{};
  if (sectors_.empty()) return Result::damaged;
  unsigned cyls = 0, heads = 0;
  std::map<unsigned, unsigned> sizes, firsts, lasts;
  std::vector<std::map<unsigned, unsigned>> side_firsts, side_lasts;
  // The map is ordered by track, then number: each track's run is contiguous.
  for (auto it = sectors_.begin(); it != sectors_.end();) {
    uint32_t track = it->first >> 8;
    unsigned lo = it->first & 0xFF, hi = lo, head = track & 0xFF;
    for (; it != sectors_.end() && it->first >> 8 == track; ++it) {
      hi = it->first & 0xFF;
      sizes[unsigned(it->second.size)]++;
    }
    if (side_firsts.size() <= head) side_firsts.resize(head + 1), side_lasts.resize(head + 1);
    firsts[lo]++, lasts[hi]++;
    side_firsts[head][lo]++, side_lasts[head][hi]++;
    cyls = std::max(cyls, unsigned(track >> 8) + 1);
    heads = std::max(heads, head + 1);
  }
  uint64_t size = mode(sizes, true);
  unsigned first = mode(firsts, false), last = mode(lasts, true);
  if (last < first || size == 0) return Result::damaged;
  // Each side from its own first number, a side without tracks from the
  // disk's.
  std::vector<unsigned> head_first(heads, first);
  uint64_t spt = 0;
  for (unsigned h = 0; h < heads; h++) {
    unsigned lo = first, hi = last;
    if (!side_firsts[h].empty()) lo = mode(side_firsts[h], false), hi = mode(side_lasts[h], true);
    if (hi < lo) return Result::damaged;
    head_first[h] = lo;
    spt = std::max<uint64_t>(spt, hi - lo + 1);
  }
  first = head_first[0];
  uint64_t slots = uint64_t(cyls) * heads * spt;
  uint64_t total = slots * size;
  if (total > kMaxDecoded) return Result::too_large;
  // A disk the image knows less than an eighth of is a damaged image's
  // guess, not a disk: no memory is spent on it.
  if (sectors_.size() * 8 < slots) return Result::damaged;
  out.bytes.assign(size_t(total), 0);
  out.cylinders = cyls, out.heads = heads, out.sectors = unsigned(spt);
  out.first = first, out.sector = unsigned(size);
  for (unsigned h : head_first)
    if (h != first) out.head_firsts = head_first;
  uint64_t at = 0;
  for (unsigned c = 0; c < cyls; c++)
    for (unsigned h = 0; h < heads; h++)
      for (unsigned s = head_first[h]; s < head_first[h] + spt; s++, at += size) place(c, h, s, size, at, out);
  return Result::decoded;
}

Result SectorMap::build(const std::vector<Track>& tracks, size_t size, Raw& out) const {
  out = Raw{};
  uint64_t slots = 0;
  unsigned cyls = 0, heads = 0, spt = 0;
  for (const Track& t : tracks) {
    slots += t.sectors;
    cyls = std::max(cyls, t.cyl + 1), heads = std::max(heads, t.head + 1), spt = std::max(spt, t.sectors);
  }
  if (sectors_.empty() || slots == 0 || size == 0) return Result::damaged;
  if (slots * size > kMaxDecoded) return Result::too_large;
  if (sectors_.size() * 8 < slots) return Result::damaged;
  out.bytes.assign(size_t(slots * size), 0);
  out.cylinders = cyls, out.heads = heads, out.sectors = spt, out.first = 0, out.sector = unsigned(size);
  uint64_t at = 0;
  for (const Track& t : tracks)
    for (unsigned s = 0; s < t.sectors; s++, at += size) place(t.cyl, t.head, s, size, at, out);
  return Result::decoded;
}

void SectorMap::place(unsigned c, unsigned h, unsigned s, uint64_t size, uint64_t at, Raw& out) const {
  auto it = s <= 0xFF ? sectors_.find(key(c, h, s)) : sectors_.end();  // numbers are bytes
  bool fits = it != sectors_.end() && it->second.size == size;
  if (fits) {
    const Sector& k = it->second;
    uint8_t* to = &out.bytes[size_t(at)];
    if (k.kind == Sector::pooled) memcpy(to, &pool_[k.at], size_t(size));
    if (k.kind == Sector::in_place) memcpy(to, k.bytes, size_t(size));
    if (k.kind == Sector::filled) memset(to, int(k.at), size_t(size));
    if (k.readable) return;
  }
  const char* why = it == sectors_.end()      ? "sector not found"
                    : it->second.size != size ? "sector of another size"
                                              : it->second.why;
  out.missing.push_back({c, h, s, why});
  if (!out.holes.empty() && out.holes.back().second == at) {
    out.holes.back().second = at + size;
  } else {
    out.holes.emplace_back(at, at + size);
  }
}

}  // namespace dos::image
