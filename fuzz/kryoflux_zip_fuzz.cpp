// Any bytes as a zip of KryoFlux streams, inflated as far as they are
// read: a disk with its holes inside it, or none (not_mine for a zip left
// to libarchive), never a read outside the bytes, a crash or a hang.
#include "platform/image/flux/kryoflux.h"

#include "disk_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dos::image::Raw out;
  dos::image::Result r = dos::image::decode_kryoflux_zip(data, size, out);
  fuzzcheck::check(r, out);
  fuzzcheck::check_refused_empty(r, out);
  return 0;
}
