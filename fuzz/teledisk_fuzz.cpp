// Any bytes as a TeleDisk image: a disk with its holes inside it, or none,
// without reading outside the bytes, crashing or going round for ever.
#include "platform/teledisk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dos::image::Raw out;
  dos::image::Result r = dos::image::decode_teledisk(data, size, out);
  if (r != dos::image::Result::decoded && (!out.bytes.empty() || !out.holes.empty())) __builtin_trap();
  uint64_t at = 0;
  for (auto [from, to] : out.holes) {
    if (from < at || to <= from) __builtin_trap();
    at = to;
  }
  if (at > out.bytes.size() || out.bytes.size() > dos::image::kMaxDecoded) __builtin_trap();
  return 0;
}
