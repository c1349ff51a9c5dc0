// The body of the image decoders' fuzz targets, sector, bit-cell and flux
// alike: any bytes decode to a disk no larger than the bound, its holes in
// order and inside it, each missing sector on the disk's shape, or to
// nothing; a decoded disk is then walked as drive A: would walk it.
#pragma once
#include "disk_check.h"
#include "platform/drive/fat.h"

namespace fuzzcheck {

using Decoder = dos::image::Result (*)(const uint8_t*, size_t, dos::image::Raw&);

inline int track_image(Decoder decode, const uint8_t* data, size_t size) {
  dos::image::Raw out;
  dos::image::Result r = decode(data, size, out);
  check(r, out);
  check_refused_empty(r, out);
  if (r != dos::image::Result::decoded) return 0;
  if (out.missing.size() * size_t(out.sector) > out.bytes.size()) __builtin_trap();
  for (const auto& m : out.missing)
    if (m.cylinder >= out.cylinders || m.head >= out.heads || m.number < out.first_of(m.head) ||
        m.number - out.first_of(m.head) >= out.sectors || !m.why)
      __builtin_trap();
  if (auto d = dos::open_fat_disk(std::move(out))) walk(*d);
  return 0;
}

}  // namespace fuzzcheck
