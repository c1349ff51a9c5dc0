// Any bytes as a track side of FM (single density) cells (codec_fuzz.h).
#include "codec_fuzz.h"
#include "platform/image/codec/fm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzcheck::codec_track(dos::image::read_fm_track, data, size);
}
