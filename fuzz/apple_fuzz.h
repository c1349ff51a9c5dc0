// The body of the Apple II file systems' fuzz targets: any bytes, bare or
// in a 2IMG file, as a disk the probe takes or leaves as it was; a volume
// it opens gives sane free space and names, and its whole tree is walked
// without reading outside the bytes, crashing or going round for ever.
// Every directory's short names are 8.3 names, distinct, with no control
// byte and nothing that makes a name a path; every long name is UTF-8 of
// at most max_long characters, none of them a control character.
#pragma once
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "base/cp437.h"
#include "disk_check.h"
#include "volume_check.h"
#include "platform/drive/source.h"
#include "platform/image/sector/twomg.h"

namespace fuzzcheck {

using Probe = std::unique_ptr<dos::Volume> (*)(dos::Medium&);

inline int apple_disk(Probe probe, const char* name, size_t max_long, const uint8_t* data, size_t size) {
  dos::image::Raw raw;
  dos::Medium m;
  dos::image::Result r = dos::image::decode_twomg(data, size, raw);
  check(r, raw);
  if (r == dos::image::Result::decoded)
    m.bytes = std::make_unique<dos::DecodedSource>(&raw);
  else
    m.bytes = std::make_unique<dos::MemorySource>(data, size);
  auto v = probe(m);
  if (!v) {
    if (!m.bytes) __builtin_trap();  // a refusal leaves the bytes for the next probe
    return 0;
  }
  if (v->filesystem() != name) __builtin_trap();
  check_volume(*v, {15, 3, max_long});
  return 0;
}

}  // namespace fuzzcheck
