// Any bytes as a track side of Commodore GCR cells (codec_fuzz.h).
#include "codec_fuzz.h"
#include "platform/image/codec/gcr_cbm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzcheck::codec_track(dos::image::read_cbm_track, data, size);
}
