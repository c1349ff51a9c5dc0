// Any bytes as a 7z archive for its own reader, without libarchive: the
// CRCs of the start header and of the next header are first made right
// (as the input says where they lie), so that the header is read, and
// every regular file of up to 1 MiB is then decoded in the archive's
// order, or the archive passed on.
#include <lzma.h>

#include <cstring>
#include <vector>

#include "base/bytes.h"
#include "platform/image/container/seven_zip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> b(data, data + size);
  if (size >= 32) {
    uint64_t offset = dos::le32(&b[12]) | uint64_t(dos::le32(&b[16])) << 32;
    uint64_t length = dos::le32(&b[20]) | uint64_t(dos::le32(&b[24])) << 32;
    if (offset <= size - 32 && length <= size - 32 - offset) {
      uint32_t crc = lzma_crc32(&b[32 + offset], size_t(length), 0);
      memcpy(&b[28], &crc, 4);
    }
    uint32_t crc = lzma_crc32(&b[12], 20, 0);
    memcpy(&b[8], &crc, 4);
  }
  dos::image::Result r;
  std::unique_ptr<dos::image::Members> m = dos::image::seven_zip_members(b.data(), b.size(), r);
  if (!m) return 0;
  std::string name;
  uint64_t claim;
  std::vector<uint8_t> bytes;
  for (int files = 0; files < 4096 && !m->passed_on && m->next(name, claim); files++)
    if (claim <= (1 << 20)) m->read(claim, 1 << 20, bytes);
  return 0;
}
