// Any bytes as a DSK image: a disk or nothing, never a read outside the
// bytes, a crash or a loop without end; a disk's holes and missing
// sectors lie on its shape, and it is walked by whichever file system
// the drives find on it.
#include "disk_check.h"
#include "platform/image/sector/dsk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dos::image::Raw out;
  dos::image::Result r = dos::image::decode_dsk(data, size, out);
  fuzzcheck::check(r, out);
  fuzzcheck::check_refused_empty(r, out);
  if (r != dos::image::Result::decoded) return 0;
  for (const auto& m : out.missing)
    if (m.cylinder >= out.cylinders || m.head >= out.heads || m.number < out.first ||
        m.number - out.first >= out.sectors || !m.why)
      __builtin_trap();
  dos::Medium m;
  m.path = "fuzz.dsk";
  m.bytes = std::make_unique<dos::DecodedSource>(std::move(out));
  if (auto v = dos::open_volume(m)) fuzzcheck::walk(*v);
  return 0;
}
