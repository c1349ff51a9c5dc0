// Any bytes as a Commodore disk: the drive must find a disk or none, and
// list its directory without reading outside the image, crashing or going
// round for ever; names carry no control byte and are no path, long names
// are well-formed UTF-8 of at most 16 characters, the label and ID fit
// their fields, and no more blocks are free than the disk counts.
//
// Only exact sizes are disks, and what the drive reads lies on the
// directory track (and, on a 1571 disk, in block 53/0) and in the error
// bytes at the end. So the first byte chooses one of the eight sizes, and
// the rest are the image from the directory track's first block on, going
// round to the image's start past its end; zeros where the input ends.
#include <cstring>
#include <string>
#include <vector>

#include "volume_check.h"
#include "platform/drive/fs/cbm.h"

namespace {

struct Size {
  size_t bytes;
  size_t dir_track;  // where block 18/0 (40/0 on the 1581) lies
};
constexpr Size kSizes[8] = {{174848, 91392}, {175531, 91392}, {196608, 91392}, {197376, 91392},
                            {349696, 91392}, {351062, 91392}, {819200, 399360}, {822400, 399360}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Size& s = kSizes[data[0] % 8];
  static std::vector<uint8_t> image;
  image.assign(s.bytes, 0);
  for (size_t i = 1; i < size && i <= s.bytes; i++) image[(s.dir_track + i - 1) % s.bytes] = data[i];

  dos::Medium m;
  m.bytes = std::make_unique<dos::MemorySource>(image.data(), image.size());
  auto drive = dos::probe_cbm(m);
  if (!drive) {
    if (!m.bytes) __builtin_trap();  // refused, yet taken
    return 0;
  }
  dos::dfree df;
  if (drive->free_space(df) && (df.df_bsec != 254 || df.df_sclus != 1)) __builtin_trap();

  std::vector<dos::DirEntry> es;
  if (drive->list({"X"}, es)) __builtin_trap();  // no directory but the root
  if (drive->list({}, es)) {
    if (es.size() > s.bytes / 256 * 8) __builtin_trap();  // more entries than the disk's blocks could hold
    for (const dos::DirEntry& e : es)
      if ((e.attrib & ~dos::FA_RDONLY) || e.fsize > 65535u * 254 || e.fsize % 254) __builtin_trap();
  }
  fuzzcheck::check_volume(*drive, {16, 2, 16, false});
  return 0;
}
