// Sectors gathered from an archival image, laid out as a raw image.
#include "platform/image/sector_map.h"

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

bool SectorMap::add(unsigned cyl, unsigned head, unsigned number, const uint8_t* data,
                    size_t size, const char* why) {
  auto [it, fresh] = sectors_.try_emplace(key(cyl, head, number), Sector{size, false, 0, why});
  if (!data || (!fresh && it->second.readable)) return true;
  if (pool_.size() + size > kMaxDecoded) return false;
  it->second = Sector{size, true, pool_.size(), nullptr};
  pool_.insert(pool_.end(), data, data + size);
  return true;
}

Result SectorMap::build(Raw& out) const {
  out = Raw{};
  if (sectors_.empty()) return Result::damaged;
  unsigned cyls = 0, heads = 0;
  std::map<unsigned, unsigned> sizes, firsts, lasts;
  // The map is ordered by track, then number: each track's run is contiguous.
  for (auto it = sectors_.begin(); it != sectors_.end();) {
    uint32_t track = it->first >> 8;
    unsigned lo = it->first & 0xFF, hi = lo;
    for (; it != sectors_.end() && it->first >> 8 == track; ++it) {
      hi = it->first & 0xFF;
      sizes[unsigned(it->second.size)]++;
    }
    firsts[lo]++, lasts[hi]++;
    cyls = std::max(cyls, unsigned(track >> 8) + 1);
    heads = std::max(heads, unsigned(track & 0xFF) + 1);
  }
  uint64_t size = mode(sizes, true);
  unsigned first = mode(firsts, false), last = mode(lasts, true);
  if (last < first || size == 0) return Result::damaged;
  uint64_t spt = last - first + 1, slots = uint64_t(cyls) * heads * spt;
  uint64_t total = slots * size;
  if (total > kMaxDecoded) return Result::too_large;
  // A disk the image knows less than an eighth of is a damaged image's
  // guess, not a disk: no memory is spent on it.
  if (sectors_.size() * 8 < slots) return Result::damaged;
  out.bytes.assign(size_t(total), 0);
  out.cylinders = cyls, out.heads = heads, out.sectors = unsigned(spt);
  out.first = first, out.sector = unsigned(size);
  uint64_t at = 0;
  for (unsigned c = 0; c < cyls; c++)
    for (unsigned h = 0; h < heads; h++)
      for (unsigned s = first; s <= last; s++, at += size) {
        auto it = sectors_.find(key(c, h, s));
        if (it != sectors_.end() && it->second.readable && it->second.size == size) {
          memcpy(&out.bytes[size_t(at)], &pool_[it->second.at], size_t(size));
          continue;
        }
        const char* why = it == sectors_.end()          ? "sector not found"
                          : it->second.size != size     ? "sector of another size"
                                                        : it->second.why;
        out.missing.push_back({c, h, s, why});
        if (!out.holes.empty() && out.holes.back().second == at) {
          out.holes.back().second = at + size;
        } else {
          out.holes.emplace_back(at, at + size);
        }
      }
  return Result::decoded;
}

}  // namespace dos::image
