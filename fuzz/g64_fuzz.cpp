// Any bytes as a G64 image (bitstream_fuzz.h).
#include "bitstream_fuzz.h"
#include "platform/image/bitcell/g64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzcheck::bitstream_image(dos::image::decode_g64, data, size);
}
