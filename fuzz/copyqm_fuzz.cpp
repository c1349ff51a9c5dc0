// Any bytes as a CopyQM image: a disk within the bound, with holes in order
// and inside it, or a refusal, without reading outside the bytes.
#include "platform/image/sector/copyqm.h"

#include "disk_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dos::image::Raw out;
  fuzzcheck::check(dos::image::decode_copyqm(data, size, out), out);
  return 0;
}
