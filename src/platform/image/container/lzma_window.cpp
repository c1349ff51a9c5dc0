// Every block is given 16 bytes after a header that says where it came
// from. A block of 1 MiB or more is mapped on its own, its length rounded
// up to 2 MiB and 2 MiB more, and given from the first 2 MiB boundary past
// the mapping's start, from which on it is asked to be backed by huge pages
// (MADV_HUGEPAGE: advice, which a system without them ignores); a smaller
// one comes from malloc.
#include "platform/image/container/lzma_window.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace dos::image {
namespace {

constexpr size_t kLarge = size_t(1) << 20;
constexpr size_t kHuge = size_t(2) << 20;

// Before each block: its mapping, or a length of 0 for malloc's.
struct Header {
  void* base;
  size_t length;
};
static_assert(sizeof(Header) == 16);

void* allocate(void*, size_t count, size_t size) {
  if (size && count > (SIZE_MAX - 2 * kHuge) / size) return nullptr;
  size_t bytes = count * size;
  if (bytes < kLarge) {
    auto* h = static_cast<Header*>(malloc(sizeof(Header) + bytes));
    if (!h) return nullptr;
    *h = Header{h, 0};
    return h + 1;
  }
  size_t length = ((bytes + kHuge - 1) & ~(kHuge - 1)) + kHuge;
  void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  uintptr_t at = (uintptr_t(base) + kHuge) & ~uintptr_t(kHuge - 1);
  // Past 2 MiB, not the last 2 MiB, of which a decoder writes the last
  // byte at its start: a whole huge page would be zeroed for that byte.
  size_t rounded = length - kHuge;
  madvise(reinterpret_cast<void*>(at), rounded > kHuge ? rounded - kHuge : rounded, MADV_HUGEPAGE);
  auto* h = reinterpret_cast<Header*>(at) - 1;
  *h = Header{base, length};
  return h + 1;
}

void release(void*, void* p) {
  if (!p) return;
  Header* h = static_cast<Header*>(p) - 1;
  if (h->length) munmap(h->base, h->length);
  else free(h);
}

const lzma_allocator kWindow = {allocate, release, nullptr};

}  // namespace

const lzma_allocator* lzma_window() { return &kWindow; }

}  // namespace dos::image
