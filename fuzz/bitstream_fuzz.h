// The body of the G64 and WOZ fuzz targets: any bytes decode to a disk no
// larger than the bound, its holes in order and inside it, each missing
// sector on the disk's shape, or to nothing; a decoded disk is opened by
// whichever file system finds a volume on it, and walked.
#pragma once
#include <memory>

#include "disk_check.h"
#include "platform/drive/volume.h"

namespace fuzzcheck {

using Decoder = dos::image::Result (*)(const uint8_t*, size_t, dos::image::Raw&);

inline int bitstream_image(Decoder decode, const uint8_t* data, size_t size) {
  dos::image::Raw out;
  dos::image::Result r = decode(data, size, out);
  check(r, out);
  check_refused_empty(r, out);
  if (r != dos::image::Result::decoded) return 0;
  for (const auto& m : out.missing)
    if (m.cylinder >= out.cylinders || m.head >= out.heads || m.number < out.first_of(m.head) ||
        m.number - out.first_of(m.head) >= out.sectors || !m.why)
      __builtin_trap();
  dos::Medium medium;
  medium.bytes = std::make_unique<dos::DecodedSource>(std::move(out));
  if (auto v = dos::open_volume(medium)) walk(*v);
  return 0;
}

}  // namespace fuzzcheck
