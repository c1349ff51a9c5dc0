// The liblzma calls the containers' readers make, under liblzma's own names
// and types (lzma.h checks them), each passing on to the function of that
// name in the shared library, which the first call opens with dlopen. When
// it cannot be opened, or lacks one of them, every call fails as liblzma
// fails on memory (LZMA_MEM_ERROR), and lzma_load_error says why.
#include "platform/image/container/lzma_loader.h"

#include <lzma.h>

#include "base/shared_library.h"

// Each call: its result type, name, parameters, the arguments passed on, and
// its result when liblzma is not there.
#define FJ_LZMA_CALLS(X)                                                                                  \
  X(lzma_ret, lzma_stream_decoder, (lzma_stream * s, uint64_t memlimit, uint32_t flags), (s, memlimit, flags), \
    LZMA_MEM_ERROR)                                                                                       \
  X(lzma_ret, lzma_raw_decoder, (lzma_stream * s, const lzma_filter* filters), (s, filters), LZMA_MEM_ERROR) \
  X(lzma_ret, lzma_properties_decode,                                                                     \
    (lzma_filter * filter, const lzma_allocator* allocator, const uint8_t* props, size_t size),           \
    (filter, allocator, props, size), LZMA_MEM_ERROR)                                                     \
  X(lzma_ret, lzma_code, (lzma_stream * s, lzma_action action), (s, action), LZMA_MEM_ERROR)              \
  X(void, lzma_end, (lzma_stream * s), (s), )                                                             \
  X(uint32_t, lzma_crc32, (const uint8_t* buf, size_t size, uint32_t crc), (buf, size, crc), 0)

namespace dos::image {

const char* const kLzmaLibrary = "liblzma.so.5";

namespace {

struct Calls {
  FJ_LZMA_CALLS(FJ_CALL_POINTER)
};

Calls calls;
SharedLibrary library;

}  // namespace

bool lzma_load() {
  return library.load(kLzmaLibrary, [] {
    bool all = true;
    FJ_LZMA_CALLS(FJ_CALL_FIND)
    if (!all) calls = Calls{};
    return all;
  });
}

const char* lzma_load_error() { return library.error(); }

}  // namespace dos::image

extern "C" {
#define FJ_TRAMPOLINE(ret, name, params, args, fallback) \
  ret name params noexcept {                             \
    using dos::image::calls;                             \
    if (!dos::image::lzma_load()) return fallback;       \
    return calls.name args;                              \
  }
FJ_LZMA_CALLS(FJ_TRAMPOLINE)
#undef FJ_TRAMPOLINE
}
