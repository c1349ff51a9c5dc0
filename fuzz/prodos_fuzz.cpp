// Any bytes as a ProDOS volume: see apple_fuzz.h.
#include "apple_fuzz.h"
#include "platform/drive/fs/prodos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzcheck::apple_disk(dos::probe_prodos, "ProDOS", 15, data, size);
}
