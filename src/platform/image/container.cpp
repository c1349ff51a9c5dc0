// Containers unpacked through libarchive, from memory into memory: nothing
// is written anywhere, and no more than kMaxDecoded bytes are ever kept.
#include "platform/image/container.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace dos::image {
namespace {

bool starts(const uint8_t* data, size_t n, const char* sig, size_t k) {
  return n >= k && memcmp(data, sig, k) == 0;
}

bool is_stream(const uint8_t* data, size_t n) {
  return starts(data, n, "\x1f\x8b", 2) || starts(data, n, "\xfd" "7zXZ\0", 6) || starts(data, n, "BZh", 3);
}

struct Closer {
  void operator()(archive* a) const { archive_read_free(a); }
};

}  // namespace

bool is_container(const uint8_t* data, size_t n) {
  return is_stream(data, n) || starts(data, n, "PK\x03\x04", 4) || starts(data, n, "PK\x05\x06", 4) ||
         starts(data, n, "7z\xbc\xaf\x27\x1c", 6);
}

Result unpack_container(const uint8_t* data, size_t n, std::vector<Member>& out) {
  if (!is_container(data, n)) return Result::not_mine;
  out.clear();
  std::unique_ptr<archive, Closer> a(archive_read_new());
  if (!a) return Result::damaged;
  bool stream = is_stream(data, n);
  if (stream) {
    archive_read_support_filter_gzip(a.get());
    archive_read_support_filter_xz(a.get());
    archive_read_support_filter_bzip2(a.get());
    archive_read_support_format_raw(a.get());
  } else {
    archive_read_support_format_zip(a.get());
    archive_read_support_format_7zip(a.get());
  }
  if (archive_read_open_memory(a.get(), data, n) != ARCHIVE_OK) return Result::damaged;

  uint64_t kept = 0;
  archive_entry* e;
  int r;
  while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
    if (!stream && archive_entry_filetype(e) != AE_IFREG) continue;
    Member m;
    if (!stream && archive_entry_pathname(e)) m.name = archive_entry_pathname(e);
    // Read straight into the member, grown by doubling from the size the
    // archive gives, trusted only as far as deflate's greatest ratio and the
    // bound allow.
    size_t len = 0;
    const uint64_t room = kMaxDecoded - kept + 1;
    uint64_t hint = archive_entry_size_is_set(e) ? uint64_t(archive_entry_size(e)) + 1 : 0;
    hint = std::max<uint64_t>(std::min<uint64_t>(hint, uint64_t(n) * 1040), 64 * 1024);
    m.bytes.resize(size_t(std::min(hint, room)));
    la_ssize_t got;
    while ((got = archive_read_data(a.get(), m.bytes.data() + len, m.bytes.size() - len)) > 0) {
      len += size_t(got);
      if (kept + len > kMaxDecoded) {
        out.clear();
        return Result::too_large;
      }
      if (len == m.bytes.size()) m.bytes.resize(size_t(std::min<uint64_t>(2 * uint64_t(len), room)));
    }
    if (got < 0) {
      out.clear();
      return Result::damaged;
    }
    m.bytes.resize(len);
    kept += len;
    out.push_back(std::move(m));
    if (stream) break;
  }
  if (r != ARCHIVE_OK && r != ARCHIVE_WARN && r != ARCHIVE_EOF) {
    // A damaged end after whole members still gives those members.
    if (out.empty()) return Result::damaged;
  }
  std::stable_sort(out.begin(), out.end(), [](const Member& x, const Member& y) { return x.name < y.name; });
  return out.empty() ? Result::damaged : Result::decoded;
}

}  // namespace dos::image
