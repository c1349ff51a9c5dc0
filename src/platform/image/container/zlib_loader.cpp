// uncompress, and inflate with its start and end, under zlib's own names
// and types (zlib.h checks them), passing on to the functions of those
// names in the shared library, which the first call opens with dlopen.
// When it cannot be opened, or lacks one, every call fails as zlib fails
// on memory (Z_MEM_ERROR), so each MFI track is a hole, a KryoFlux zip is
// left to libarchive, and zlib_load_error says why.
#include "platform/image/container/zlib_loader.h"

#include <zlib.h>

#include "base/shared_library.h"

namespace dos::image {

const char* const kZlibLibrary = "libz.so.1";

namespace {

int (*uncompress_call)(Bytef*, uLongf*, const Bytef*, uLong) = nullptr;
int (*inflate_init_call)(z_streamp, int, const char*, int) = nullptr;
int (*inflate_call)(z_streamp, int) = nullptr;
int (*inflate_end_call)(z_streamp) = nullptr;
SharedLibrary library;

bool load() {
  return library.load(kZlibLibrary, [] {
    return library.find("uncompress", uncompress_call) && library.find("inflateInit2_", inflate_init_call) &&
           library.find("inflate", inflate_call) && library.find("inflateEnd", inflate_end_call);
  });
}

}  // namespace

const char* zlib_load_error() { return library.error(); }

}  // namespace dos::image

extern "C" int uncompress(Bytef* dest, uLongf* dest_len, const Bytef* source, uLong source_len) {
  if (!dos::image::load()) return Z_MEM_ERROR;
  return dos::image::uncompress_call(dest, dest_len, source, source_len);
}

extern "C" int inflateInit2_(z_streamp strm, int window_bits, const char* version, int stream_size) {
  if (!dos::image::load()) return Z_MEM_ERROR;
  return dos::image::inflate_init_call(strm, window_bits, version, stream_size);
}

// Only after inflateInit2_ has worked, which loaded the library.
extern "C" int inflate(z_streamp strm, int flush) { return dos::image::inflate_call(strm, flush); }
extern "C" int inflateEnd(z_streamp strm) { return dos::image::inflate_end_call(strm); }
