// Any bytes as a DFS disc image, taken as a .dsd by its name and as an
// image of no name: a volume or none, never a read outside the bytes, a
// crash or a loop without end; a volume's tree is walked and checked.
#include "volume_check.h"
#include "platform/drive/fs/acorn_dfs.h"
#include "platform/drive/source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const char* path : {"x.dsd", static_cast<const char*>(nullptr)}) {
    dos::Medium m;
    m.path = path;
    m.bytes = std::make_unique<dos::MemorySource>(data, size);
    auto v = dos::probe_acorn_dfs(m);
    if (!v) {
      if (!m.bytes) __builtin_trap();  // a refusal leaves the bytes
      continue;
    }
    if (v->filesystem() != "Acorn DFS") __builtin_trap();
    fuzzcheck::check_volume(*v, {12, 0, 255, false});
  }
  return 0;
}
