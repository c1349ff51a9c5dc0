// uncompress, under zlib's own name and type (zlib.h checks them), passing
// on to the function of that name in the shared library, which the first
// call opens with dlopen. When it cannot be opened, or lacks it, every
// call fails as zlib fails on memory (Z_MEM_ERROR), so each MFI track is a
// hole, and zlib_load_error says why.
#include "platform/image/container/zlib_loader.h"

#include <zlib.h>

#include "base/shared_library.h"

namespace dos::image {

const char* const kZlibLibrary = "libz.so.1";

namespace {

int (*uncompress_call)(Bytef*, uLongf*, const Bytef*, uLong) = nullptr;
SharedLibrary library;

bool load() {
  return library.load(kZlibLibrary, [] { return library.find("uncompress", uncompress_call); });
}

}  // namespace

const char* zlib_load_error() { return library.error(); }

}  // namespace dos::image

extern "C" int uncompress(Bytef* dest, uLongf* dest_len, const Bytef* source, uLong source_len) {
  if (!dos::image::load()) return Z_MEM_ERROR;
  return dos::image::uncompress_call(dest, dest_len, source, source_len);
}
