// Any bytes as a TeleDisk image: a disk or nothing, never a read outside the
// bytes, a crash or a loop without end; a disk is walked.
#include "platform/image/sector/teledisk.h"
#include "track_image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzcheck::track_image(dos::image::decode_teledisk, data, size);
}
