// ImageDisk images rebuilt as raw disks. Every length comes from the file
// and is checked against what is left of it; a track that cannot be read
// ends the image there, and whatever it has not recorded reads as a hole.
#include "platform/image/imd.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "platform/bytes.h"

namespace dos::image {
namespace {

struct Sector {
  uint32_t id;
  uint32_t size;
  const uint8_t* data;  // null when filled with one byte
  uint8_t fill;
  bool readable;
};

struct Track {
  uint32_t cyl, head;
  std::vector<Sector> sectors;
};

// Reads the tracks from p onwards, up to the first that is cut short or
// malformed; the sectors it read in full are kept.
void read_tracks(const uint8_t* p, const uint8_t* end, std::vector<Track>& tracks) {
  while (end - p >= 5) {
    uint8_t mode = p[0], cyl = p[1], head = p[2], count = p[3], code = p[4];
    p += 5;
    if (mode > 5 || (head & 0x3F) > 1 || (code > 6 && code != 0xFF)) return;
    size_t maps = size_t(count) * (1 + ((head & 0x80) != 0) + ((head & 0x40) != 0) + (code == 0xFF ? 2 : 0));
    if (size_t(end - p) < maps) return;
    const uint8_t* ids = p;
    p += count;
    if (head & 0x80) p += count;  // the cylinder each sector names
    if (head & 0x40) p += count;  // the head each sector names
    const uint8_t* sizes = code == 0xFF ? p : nullptr;
    if (sizes) p += 2 * size_t(count);
    Track t{cyl, uint32_t(head & 0x3F), {}};
    for (unsigned k = 0; k < count; k++) {
      uint32_t size = sizes ? uint32_t(le16(sizes + 2 * k)) : 128u << code;
      if (p == end || size < 128 || size > 8192 || (size & (size - 1))) {
        tracks.push_back(std::move(t));
        return;
      }
      uint8_t type = *p++;
      if (type > 8) {
        tracks.push_back(std::move(t));
        return;
      }
      Sector s{ids[k], size, nullptr, 0, type >= 1 && type <= 4};
      if (type == 0) {
        s.readable = false;
      } else if (type % 2 == 0) {  // one byte for the whole sector
        if (p == end) break;
        s.fill = *p++;
      } else {
        if (size_t(end - p) < size) break;
        s.data = p;
        p += size;
      }
      t.sectors.push_back(s);
    }
    bool whole = t.sectors.size() == count;
    tracks.push_back(std::move(t));
    if (!whole) return;
  }
}

// The value most often counted; the larger on a tie.
uint32_t most_common(const std::map<uint32_t, unsigned>& counts) {
  uint32_t best = 0;
  unsigned seen = 0;
  for (const auto& [v, c] : counts)
    if (c >= seen) best = v, seen = c;
  return best;
}

}  // namespace

Result decode_imd(const uint8_t* data, size_t n, Raw& out) {
  if (n < 4 || memcmp(data, "IMD ", 4) != 0) return Result::not_mine;
  const uint8_t* end = data + n;
  const uint8_t* p = static_cast<const uint8_t*>(memchr(data, 0x1A, n));
  if (!p) return Result::damaged;
  std::vector<Track> tracks;
  read_tracks(p + 1, end, tracks);

  // The disk's shape: the sector size, the count of sectors a track holds
  // and the first sector's number that most tracks have; sectors of any
  // other size or number (a copy-protection track) are left out.
  std::map<uint32_t, unsigned> sizes, counts, firsts;
  uint32_t cyls = 0, heads = 0;
  for (const Track& t : tracks) {
    if (t.sectors.empty()) continue;
    cyls = std::max(cyls, t.cyl + 1);
    heads = std::max(heads, t.head + 1);
    for (const Sector& s : t.sectors) sizes[s.size]++;
  }
  if (sizes.empty()) return Result::damaged;
  uint32_t size = most_common(sizes);
  for (const Track& t : tracks) {
    uint32_t lo = UINT32_MAX, hi = 0;
    for (const Sector& s : t.sectors)
      if (s.size == size) lo = std::min(lo, s.id), hi = std::max(hi, s.id);
    if (lo == UINT32_MAX) continue;
    counts[hi - lo + 1]++;
    firsts[lo]++;
  }
  uint32_t spt = most_common(counts), first = most_common(firsts);
  auto slot_of = [&](const Track& t, const Sector& s) -> size_t {
    if (s.size != size || s.id < first || s.id - first >= spt) return SIZE_MAX;
    return (size_t(t.cyl) * heads + t.head) * spt + (s.id - first);
  };

  // An image that knows (has an ID of) less than an eighth of the disk's
  // sectors records no disk.
  std::vector<bool> known(size_t(cyls) * heads * spt, false);
  size_t known_count = 0;
  for (const Track& t : tracks)
    for (const Sector& s : t.sectors)
      if (size_t k = slot_of(t, s); k != SIZE_MAX && !known[k]) known[k] = true, known_count++;
  if (known_count * 8 < known.size()) return Result::damaged;
  uint64_t total = uint64_t(known.size()) * size;
  if (total > kMaxDecoded) return Result::too_large;

  out.bytes.assign(size_t(total), 0);
  out.holes.clear();
  out.missing.clear();
  std::vector<bool> good(known.size(), false);
  for (const Track& t : tracks) {
    for (const Sector& s : t.sectors) {
      size_t slot = slot_of(t, s);
      if (slot == SIZE_MAX || good[slot]) continue;  // not of the disk, or a copy of one read
      uint8_t* at = out.bytes.data() + slot * size;
      if (s.data) memcpy(at, s.data, size);
      else memset(at, s.fill, size);
      good[slot] = s.readable;
    }
  }
  out.cylinders = cyls, out.heads = heads, out.sectors = spt, out.first = first, out.sector = size;
  for (size_t k = 0; k < good.size(); k++) {
    if (good[k]) continue;
    out.missing.push_back({unsigned(k / spt / heads), unsigned(k / spt % heads), unsigned(first + k % spt),
                           known[k] ? "unreadable" : "sector not found"});
    uint64_t from = uint64_t(k) * size;
    if (!out.holes.empty() && out.holes.back().second == from) out.holes.back().second += size;
    else out.holes.emplace_back(from, from + size);
  }
  return Result::decoded;
}

}  // namespace dos::image
