// Any bytes as a track side of Apple II GCR cells (codec_fuzz.h).
#include "codec_fuzz.h"
#include "platform/image/codec/gcr_apple.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzcheck::codec_track(dos::image::read_apple_track, data, size);
}
