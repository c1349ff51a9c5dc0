// The libarchive calls the containers make, under libarchive's own names
// and types (archive.h checks them), each passing on to the function of
// that name in the shared library, which the first call opens with dlopen.
// When it cannot be opened, or lacks one of them, every call fails as
// libarchive itself fails (a null reader, ARCHIVE_FATAL), so the container
// is refused, and archive_load_error says why.
#include "platform/image/container/archive_loader.h"

#include <archive.h>
#include <archive_entry.h>

#include "base/shared_library.h"

// Each call: its result type, name, parameters, the arguments passed on, and
// its result when libarchive is not there.
#define FJ_ARCHIVE_CALLS(X)                                                                        \
  X(struct archive*, archive_read_new, (void), (), nullptr)                                        \
  X(int, archive_read_free, (struct archive * a), (a), ARCHIVE_FATAL)                              \
  X(int, archive_read_support_filter_gzip, (struct archive * a), (a), ARCHIVE_FATAL)               \
  X(int, archive_read_support_filter_xz, (struct archive * a), (a), ARCHIVE_FATAL)                 \
  X(int, archive_read_support_filter_bzip2, (struct archive * a), (a), ARCHIVE_FATAL)              \
  X(int, archive_read_support_format_raw, (struct archive * a), (a), ARCHIVE_FATAL)                \
  X(int, archive_read_support_format_zip, (struct archive * a), (a), ARCHIVE_FATAL)                \
  X(int, archive_read_support_format_7zip, (struct archive * a), (a), ARCHIVE_FATAL)               \
  X(int, archive_read_open_memory, (struct archive * a, const void* buf, size_t size), (a, buf, size), \
    ARCHIVE_FATAL)                                                                                 \
  X(int, archive_read_next_header, (struct archive * a, struct archive_entry * *e), (a, e),        \
    ARCHIVE_FATAL)                                                                                 \
  X(la_ssize_t, archive_read_data, (struct archive * a, void* buf, size_t size), (a, buf, size),  \
    ARCHIVE_FATAL)                                                                                 \
  X(__LA_MODE_T, archive_entry_filetype, (struct archive_entry * e), (e), 0)                       \
  X(const char*, archive_entry_pathname, (struct archive_entry * e), (e), nullptr)                 \
  X(la_int64_t, archive_entry_size, (struct archive_entry * e), (e), 0)                            \
  X(int, archive_entry_size_is_set, (struct archive_entry * e), (e), 0)

namespace dos::image {

const char* const kArchiveLibrary = "libarchive.so.13";

namespace {

struct Calls {
  FJ_ARCHIVE_CALLS(FJ_CALL_POINTER)
};

Calls calls;
SharedLibrary library;

// Opens the library and finds every call in it, once.
bool load() {
  return library.load(kArchiveLibrary, [] {
    bool all = true;
    FJ_ARCHIVE_CALLS(FJ_CALL_FIND)
    if (!all) calls = Calls{};
    return all;
  });
}

}  // namespace

const char* archive_load_error() { return library.error(); }

}  // namespace dos::image

extern "C" {
#define FJ_TRAMPOLINE(ret, name, params, args, fallback) \
  ret name params {                                      \
    using dos::image::calls;                             \
    if (!dos::image::load()) return fallback;            \
    return calls.name args;                              \
  }
FJ_ARCHIVE_CALLS(FJ_TRAMPOLINE)
#undef FJ_TRAMPOLINE
}
