// Containers unpacked through libarchive, from memory into memory: nothing
// is written anywhere. Each member is read into a buffer sized once from
// what the container says of it (an archive's header, xz's index, gzip's
// trailer), within kMaxDecoded, and grown only when that was wrong.
#include "platform/image/container/container.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "base/bytes.h"
#include "platform/image/container/archive_loader.h"

namespace dos::image {
namespace {

constexpr uint64_t kUnknown = UINT64_MAX;

bool starts(const uint8_t* data, size_t n, const char* sig, size_t k) {
  return n >= k && memcmp(data, sig, k) == 0;
}

bool is_gzip(const uint8_t* data, size_t n) { return starts(data, n, "\x1f\x8b", 2); }
bool is_xz(const uint8_t* data, size_t n) { return starts(data, n, "\xfd" "7zXZ\0", 6); }
bool is_stream(const uint8_t* data, size_t n) {
  return is_gzip(data, n) || is_xz(data, n) || starts(data, n, "BZh", 3);
}

// xz's last stream, from its index: the sum of its blocks' uncompressed
// sizes, or kUnknown.
uint64_t xz_size(const uint8_t* data, size_t n) {
  const Reader file(data, n);
  while (n >= 4 && file.at(n - 4).le32() == 0) n -= 4;  // stream padding
  // The footer: a CRC, the index's size in 4-byte units less one, the
  // stream's flags and "YZ". The index lies between the footer and the
  // stream's own 12-byte header.
  if (n < 24) return kUnknown;
  Reader footer = file.at(n - 12);
  footer.skip(4);
  uint64_t index = (uint64_t(footer.le32()) + 1) * 4;
  footer.skip(2);
  if (!footer.signature("YZ", 2) || index > n - 24) return kUnknown;
  Reader r = file.at(n - 12 - index).sub(index);
  auto varint = [&r]() {
    uint64_t v = 0;
    for (int shift = 0; shift < 63; shift += 7) {
      uint8_t b = r.u8();
      v |= uint64_t(b & 0x7F) << shift;
      if (!(b & 0x80)) return v;
    }
    r.skip(UINT64_MAX);  // too long: fail
    return v;
  };
  if (r.u8() != 0) return kUnknown;
  uint64_t records = varint(), total = 0;
  for (uint64_t k = 0; k < records && r.ok(); k++) {
    varint();  // the block's size as stored
    uint64_t size = varint();
    total = size > kUnknown - 1 - total ? kUnknown - 1 : total + size;
  }
  return r.ok() ? total : kUnknown;
}

// What a compressed stream says it unpacks to: xz's index, or gzip's
// trailer (the last member's size, modulo 4 GiB: never more than the whole).
uint64_t stream_size(const uint8_t* data, size_t n) {
  if (is_xz(data, n)) return xz_size(data, n);
  if (is_gzip(data, n) && n >= 18) {
    Reader trailer = Reader(data, n).at(n - 8);  // the CRC, then the size
    trailer.skip(4);
    return trailer.le32();
  }
  return kUnknown;
}

struct Closer {
  void operator()(archive* a) const { archive_read_free(a); }
};
using Archive = std::unique_ptr<archive, Closer>;

// The archive over the bytes; null when it cannot be opened, and then r
// says why: the library could not be loaded, or the bytes are damaged.
Archive open_archive(const uint8_t* data, size_t n, Result& r) {
  Archive a(archive_read_new());
  r = !a && archive_load_error() ? Result::needs_libarchive : Result::damaged;
  if (!a) return a;
  if (is_stream(data, n)) {
    archive_read_support_filter_gzip(a.get());
    archive_read_support_filter_xz(a.get());
    archive_read_support_filter_bzip2(a.get());
    archive_read_support_format_raw(a.get());
  } else {
    archive_read_support_format_zip(a.get());
    archive_read_support_format_7zip(a.get());
  }
  if (archive_read_open_memory(a.get(), data, n) != ARCHIVE_OK) a.reset();
  return a;
}

// The most one container may unpack, all its members together: a member
// past what is left of it ends the search.
constexpr uint64_t kMaxUnpacked = 2 * kMaxDecoded;

// The member whose header was just read, into bytes, no more than limit of
// them (else too_large): sized once from its claim when there is one within
// the limit, else from the container's own size, and grown only when the
// claim was wrong.
Result read_member(archive* a, uint64_t claim, uint64_t limit, size_t n, std::vector<uint8_t>& bytes) {
  if (claim != kUnknown && claim > kMaxDecoded) return Result::too_large;
  uint64_t guess = std::max<uint64_t>(64 << 10, 8 * uint64_t(n));
  bytes.resize(size_t(std::min(claim != kUnknown ? claim : guess, limit)));
  size_t len = 0;
  uint8_t probe[16384];
  for (;;) {
    la_ssize_t got;
    if (len < bytes.size()) {
      got = archive_read_data(a, bytes.data() + len, bytes.size() - len);
      if (got > 0) len += size_t(got);
    } else {
      // Full: the end, or more than the claim said.
      got = archive_read_data(a, probe, sizeof probe);
      if (got > 0) {
        if (len + size_t(got) > limit) return Result::too_large;
        bytes.resize(std::min<size_t>(std::max(2 * len, len + size_t(got)), size_t(limit)));
        memcpy(bytes.data() + len, probe, size_t(got));
        len += size_t(got);
      }
    }
    if (got < 0) return Result::damaged;
    if (got == 0) break;
  }
  bytes.resize(len);
  return Result::decoded;
}

// The size a member's header claims for it, or kUnknown.
uint64_t claimed_size(archive_entry* e) {
  return archive_entry_size_is_set(e) ? uint64_t(std::max<la_int64_t>(archive_entry_size(e), 0)) : kUnknown;
}

// The next regular file's header, or the stream's; false at the end, or
// at a damaged header.
bool next_file(archive* a, bool stream, archive_entry** e) {
  int r;
  while ((r = archive_read_next_header(a, e)) == ARCHIVE_OK || r == ARCHIVE_WARN)
    if (stream || archive_entry_filetype(*e) == AE_IFREG) return true;
  return false;
}

}  // namespace

bool is_container(const uint8_t* data, size_t n) {
  return is_stream(data, n) || starts(data, n, "PK\x03\x04", 4) || starts(data, n, "PK\x05\x06", 4) ||
         starts(data, n, "7z\xbc\xaf\x27\x1c", 6);
}

const char* container_kind(const uint8_t* data, size_t n) {
  if (is_gzip(data, n)) return "gzip";
  if (is_xz(data, n)) return "xz";
  if (starts(data, n, "BZh", 3)) return "bzip2";
  if (starts(data, n, "PK\x03\x04", 4) || starts(data, n, "PK\x05\x06", 4)) return "zip";
  if (starts(data, n, "7z\xbc\xaf\x27\x1c", 6)) return "7z";
  return nullptr;
}

Result unpack_container(const uint8_t* data, size_t n, Raw& out, const MemberDisk& as_disk) {
  out = Raw{};
  if (!is_container(data, n)) return Result::not_mine;
  Result opened;
  Archive a = open_archive(data, n, opened);
  if (!a) return opened;
  const bool stream = is_stream(data, n);

  // One pass in the container's order. The first member is kept as it is
  // until a second shows it is not alone; of several, the wanted one first
  // in name order so far, while it and the next member fit two bounds
  // (else it is read again at the end).
  struct Best {
    bool found = false, held = false;
    std::string name;
    size_t file = 0;
    Raw disk;
  } best;
  Raw first;
  Result first_result = Result::damaged;
  bool too_large = false;
  size_t files = 0;
  uint64_t unpacked = 0;
  archive_entry* e;
  while (files < kMaxMembers && next_file(a.get(), stream, &e)) {
    size_t file = files++;
    std::string name = !stream && archive_entry_pathname(e) ? archive_entry_pathname(e) : "";
    if (files == 2) first = Raw{};
    if (best.found && !(name < best.name)) continue;
    uint64_t claim = stream ? stream_size(data, n) : claimed_size(e);
    if (best.held && best.disk.bytes.size() + std::min(claim, kMaxDecoded) > kMaxDecoded) {
      best.disk = Raw{};
      best.held = false;
    }
    std::vector<uint8_t> bytes;
    uint64_t limit = std::min(kMaxDecoded, kMaxUnpacked - unpacked);
    Result r = read_member(a.get(), claim, limit, n, bytes);
    unpacked += bytes.capacity();
    if (r == Result::damaged) return r;
    if (r == Result::too_large && limit < kMaxDecoded) break;  // the container's bound, not the member's
    Raw disk;
    bool wanted = false;
    if (r == Result::decoded) r = as_disk(bytes, disk, &wanted);
    bytes = {};
    too_large |= r == Result::too_large;
    if (wanted) {
      best = Best{true, true, name, file, std::move(disk)};
    } else if (files == 1) {
      first = std::move(disk);
      first_result = r;
    }
    if (stream) break;
  }
  a.reset();

  if (files == 1 && !best.found) {
    if (first_result == Result::decoded) out = std::move(first);
    return first_result;
  }
  if (!best.found) return too_large ? Result::too_large : Result::damaged;
  if (best.held) {
    out = std::move(best.disk);
    return Result::decoded;
  }
  // Read again: the one wanted, passed over to keep memory to two bounds.
  a = open_archive(data, n, opened);
  for (size_t file = 0; a && next_file(a.get(), stream, &e); file++) {
    if (file < best.file) continue;
    std::vector<uint8_t> bytes;
    uint64_t claim = claimed_size(e);
    bool wanted = false;
    if (read_member(a.get(), claim, kMaxDecoded, n, bytes) != Result::decoded || as_disk(bytes, out, &wanted) != Result::decoded ||
        !wanted) {
      out = Raw{};
      return Result::damaged;
    }
    return Result::decoded;
  }
  return Result::damaged;
}

Result unpack_members(const uint8_t* data, size_t n, bool (*wanted)(const std::string& name),
                      std::vector<Member>& out) {
  out.clear();
  if (!is_container(data, n)) return Result::not_mine;
  if (is_stream(data, n)) return Result::decoded;
  Result opened;
  Archive a = open_archive(data, n, opened);
  if (!a) return opened;
  uint64_t kept = 0;
  archive_entry* e;
  for (size_t files = 0; files < kMaxMembers && next_file(a.get(), false, &e); files++) {
    Member m;
    if (archive_entry_pathname(e)) m.name = archive_entry_pathname(e);
    if (!wanted(m.name)) continue;
    uint64_t claim = claimed_size(e);
    Result r = read_member(a.get(), claim, kMaxDecoded - kept, n, m.bytes);
    if (r != Result::decoded) {
      out.clear();
      return r;
    }
    kept += m.bytes.size();
    out.push_back(std::move(m));
  }
  std::stable_sort(out.begin(), out.end(), [](const Member& x, const Member& y) { return x.name < y.name; });
  return Result::decoded;
}

}  // namespace dos::image
