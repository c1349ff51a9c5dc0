// Any bytes as a WOZ image (bitstream_fuzz.h).
#include "bitstream_fuzz.h"
#include "platform/image/bitcell/woz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzcheck::bitstream_image(dos::image::decode_woz, data, size);
}
