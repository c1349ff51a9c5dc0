// Any bytes as an MFI file: a disk with its holes inside it, or none,
// without reading outside the bytes, crashing or going round for ever.
#include "platform/image/flux/mfi.h"

#include "disk_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dos::image::Raw out;
  dos::image::Result r = dos::image::decode_mfi(data, size, out);
  fuzzcheck::check(r, out);
  fuzzcheck::check_refused_empty(r, out);
  return 0;
}
