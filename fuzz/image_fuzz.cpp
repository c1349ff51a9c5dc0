// Any bytes as an image file: the recogniser picks a format or a container
// (or none), the disk it gives is sound, and the FAT drive over it walks
// its tree with the holes as read errors.
#include "platform/drive/fat.h"
#include "platform/image/image_file.h"

#include "disk_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dos::image::Raw out;
  dos::image::Result r = dos::image::decode_image(data, size, out, dos::holds_volume);
  fuzzcheck::check(r, out);
  if (r != dos::image::Result::decoded) return 0;
  auto drive = dos::open_fat_disk(std::move(out));
  if (!drive) return 0;
  dos::dfree df;
  drive->free_space(df);
  fuzzcheck::walk(*drive);
  return 0;
}
