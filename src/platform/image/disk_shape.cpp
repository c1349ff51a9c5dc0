// A smaller disk cut from a decoded one, sector by sector: for a disk whose
// tracks carry more sectors, or which has more tracks, than its file system
// lays out.
#include <cstring>
#include <tuple>

#include "platform/image/disk_image.h"

namespace dos::image {

bool cut_disk(const Raw& disk, unsigned cylinders, unsigned heads, unsigned sectors, Raw& out) {
  if (disk.sector != 512 || disk.cylinders < cylinders || disk.heads < heads || disk.sectors < sectors)
    return false;
  if (uint64_t(disk.cylinders) * disk.heads * disk.sectors * 512 != disk.bytes.size()) return false;
  out = Raw{};
  out.cylinders = cylinders, out.heads = heads, out.sectors = sectors;
  out.first = disk.first, out.sector = 512;
  if (!disk.head_firsts.empty()) out.head_firsts.assign(disk.head_firsts.begin(), disk.head_firsts.begin() + heads);
  out.format = disk.format;
  out.bytes.resize(size_t(cylinders) * heads * sectors * 512);
  auto h = disk.holes.begin();
  auto m = disk.missing.begin();
  uint64_t to = 0;
  for (unsigned c = 0; c < cylinders; c++)
    for (unsigned k = 0; k < heads; k++)
      for (unsigned s = 0; s < sectors; s++, to += 512) {
        uint64_t from = ((uint64_t(c) * disk.heads + k) * disk.sectors + s) * 512;
        memcpy(&out.bytes[size_t(to)], &disk.bytes[size_t(from)], 512);
        while (h != disk.holes.end() && h->second <= from) ++h;
        if (h == disk.holes.end() || h->first > from) continue;
        if (!out.holes.empty() && out.holes.back().second == to) out.holes.back().second += 512;
        else out.holes.emplace_back(to, to + 512);
        unsigned number = disk.first_of(k) + s;
        while (m != disk.missing.end() &&
               std::make_tuple(m->cylinder, m->head, m->number) < std::make_tuple(c, k, number))
          ++m;
        const char* why = m != disk.missing.end() && m->cylinder == c && m->head == k && m->number == number
                              ? m->why
                              : "unreadable";
        out.missing.push_back({c, k, number, why});
      }
  return true;
}

}  // namespace dos::image
