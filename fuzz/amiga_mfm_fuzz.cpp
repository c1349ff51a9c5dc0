// Any bytes as a track side of Amiga MFM cells (codec_fuzz.h).
#include "codec_fuzz.h"
#include "platform/image/codec/amiga.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzcheck::codec_track(dos::image::read_amiga_track, data, size);
}
