// Any bytes as an MFS disk: the volume is found or not, and what it lists
// passes the Mac volumes' checks (mac_check.h), without a read outside the
// bytes, a crash or a loop without end.
#include "mac_check.h"
#include "platform/drive/fs/mfs.h"
#include "platform/drive/source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dos::Medium m;
  m.bytes = std::make_unique<dos::MemorySource>(data, size);
  auto v = dos::probe_mfs(m);
  if (!v) {
    if (!m.bytes) __builtin_trap();  // refused, but the bytes were taken
    return 0;
  }
  maccheck::check(*v, 255);
  return 0;
}
