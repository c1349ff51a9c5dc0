// Any bytes as an HFS disk: the volume is found or not, and its whole
// catalog, however its B-trees and extents are linked, lists what passes
// the Mac volumes' checks (mac_check.h), without a read outside the bytes,
// a crash or a loop without end.
#include "mac_check.h"
#include "platform/drive/fs/hfs.h"
#include "platform/drive/source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dos::Medium m;
  m.bytes = std::make_unique<dos::MemorySource>(data, size);
  auto v = dos::probe_hfs(m);
  if (!v) {
    if (!m.bytes) __builtin_trap();  // refused, but the bytes were taken
    return 0;
  }
  maccheck::check(*v, 31);
  return 0;
}
