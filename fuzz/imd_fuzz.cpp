// Any bytes as an ImageDisk image: the decoder must give a disk no larger
// than the bound, with holes in order and inside it, or refuse, without
// reading outside the bytes.
#include "platform/image/sector/imd.h"

#include "disk_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dos::image::Raw out;
  fuzzcheck::check(dos::image::decode_imd(data, size, out), out);
  return 0;
}
