// Any bytes as an Apple DOS 3.3 disk: see apple_fuzz.h.
#include "apple_fuzz.h"
#include "platform/drive/fs/apple_dos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzcheck::apple_disk(dos::probe_apple_dos, "Apple DOS 3.3", 30, data, size);
}
