// Any bytes as a DiskCopy image: a disk or nothing, never a read outside
// the bytes or a crash; a decoded disk is opened by whichever file system
// finds a volume on it, and walked.
#include "disk_check.h"
#include "platform/drive/volume.h"
#include "platform/image/sector/diskcopy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dos::image::Raw out;
  dos::image::Result r = dos::image::decode_diskcopy(data, size, out);
  fuzzcheck::check(r, out);
  fuzzcheck::check_refused_empty(r, out);
  if (r != dos::image::Result::decoded) return 0;
  if (out.cylinders && uint64_t(out.cylinders) * out.heads * out.sectors * out.sector != out.bytes.size())
    __builtin_trap();
  dos::Medium m;
  m.bytes = std::make_unique<dos::DecodedSource>(std::move(out));
  if (auto v = dos::open_volume(m)) fuzzcheck::walk(*v);
  return 0;
}
