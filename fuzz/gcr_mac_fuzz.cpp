// Any bytes as a track side of Macintosh GCR cells (codec_fuzz.h).
#include "codec_fuzz.h"
#include "platform/image/codec/gcr_mac.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzcheck::codec_track(dos::image::read_mac_track, data, size);
}
