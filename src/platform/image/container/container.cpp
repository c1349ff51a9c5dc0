// Containers unpacked from memory into memory: nothing is written anywhere.
// An xz stream and the common 7z archive are read through liblzma by
// readers of their own, the rest (and what those pass on) through
// libarchive. Each member is read into a buffer sized once from what the
// container says of it (an archive's header, xz's index, gzip's trailer),
// within kMaxDecoded, and grown only when that was wrong.
#include "platform/image/container/container.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "base/bytes.h"
#include "platform/image/container/archive_loader.h"
#include "platform/image/container/members.h"
#include "platform/image/container/seven_zip.h"
#include "platform/image/container/xz_stream.h"

namespace dos::image {
namespace {

bool starts(const uint8_t* data, size_t n, const char* sig, size_t k) {
  return n >= k && memcmp(data, sig, k) == 0;
}

bool is_gzip(const uint8_t* data, size_t n) { return starts(data, n, "\x1f\x8b", 2); }
bool is_xz(const uint8_t* data, size_t n) { return starts(data, n, "\xfd" "7zXZ\0", 6); }
bool is_7z(const uint8_t* data, size_t n) { return starts(data, n, "7z\xbc\xaf\x27\x1c", 6); }

// What a compressed stream says it unpacks to: xz's index, or gzip's
// trailer (the last member's size, modulo 4 GiB: never more than the whole).
uint64_t stream_size(const uint8_t* data, size_t n) {
  if (is_xz(data, n)) return xz_size(data, n);
  if (is_gzip(data, n) && n >= 18) {
    Reader trailer = Reader(data, n).at(n - 8);  // the CRC, then the size
    trailer.skip(4);
    return trailer.le32();
  }
  return kUnknownSize;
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

// The members as libarchive reads them.
class ArchiveMembers : public Members {
 public:
  ArchiveMembers(Archive a, const uint8_t* data, size_t n)
      : a_(std::move(a)), data_(data), n_(n), stream_(is_stream(data, n)) {}

  // The next regular file's header, or the stream's.
  bool next(std::string& name, uint64_t& claim) override {
    int r;
    while ((r = archive_read_next_header(a_.get(), &e_)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
      if (!stream_ && archive_entry_filetype(e_) != AE_IFREG) continue;
      const char* path = stream_ ? nullptr : archive_entry_pathname(e_);
      name = path ? path : "";
      claim = stream_ ? stream_size(data_, n_)
                      : archive_entry_size_is_set(e_) ? uint64_t(std::max<la_int64_t>(archive_entry_size(e_), 0))
                                                      : kUnknownSize;
      return true;
    }
    return false;
  }

  // Sized once from the claim when there is one within the limit, else
  // from the container's own size.
  Result read(uint64_t claim, uint64_t limit, std::vector<uint8_t>& bytes) override {
    uint64_t guess = std::max<uint64_t>(64 << 10, 8 * uint64_t(n_));
    bytes.resize(size_t(std::min(claim != kUnknownSize ? claim : guess, limit)));
    size_t len = 0;
    uint8_t probe[16384];
    for (;;) {
      la_ssize_t got;
      if (len < bytes.size()) {
        got = archive_read_data(a_.get(), bytes.data() + len, bytes.size() - len);
        if (got > 0) len += size_t(got);
      } else {
        // Full: the end, or more than the claim said.
        got = archive_read_data(a_.get(), probe, sizeof probe);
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

 private:
  Archive a_;
  const uint8_t* data_;
  size_t n_;
  bool stream_;
  archive_entry* e_ = nullptr;
};

bool own_readers = true;

// The container's members: through its own reader when it has one and
// own is set, else through libarchive; null when they cannot be opened,
// and then r says why (a library could not be loaded, or the bytes are
// damaged).
std::unique_ptr<Members> open_members(const uint8_t* data, size_t n, bool own, Result& r) {
  own = own && own_readers;
  if (own && is_xz(data, n)) return xz_members(data, n, r);
  if (own && is_7z(data, n))
    if (std::unique_ptr<Members> m = seven_zip_members(data, n, r); m || r != Result::not_mine) return m;
  Archive a = open_archive(data, n, r);
  if (!a) return nullptr;
  return std::make_unique<ArchiveMembers>(std::move(a), data, n);
}

// The member whose header was just read, as Members::read, but none whose
// claim is past kMaxDecoded.
Result read_member(Members& m, uint64_t claim, uint64_t limit, std::vector<uint8_t>& bytes) {
  if (claim != kUnknownSize && claim > kMaxDecoded) return Result::too_large;
  return m.read(claim, limit, bytes);
}

// unpack_container through the container's own reader (own) or
// libarchive; *passed_on when the own reader passed it on.
Result unpack_with(const uint8_t* data, size_t n, Raw& out, const MemberDisk& as_disk, bool own, bool* passed_on) {
  Result opened;
  std::unique_ptr<Members> m = open_members(data, n, own, opened);
  if (!m) return opened;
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
  std::string name;
  uint64_t claim;
  while (files < kMaxMembers && m->next(name, claim)) {
    size_t file = files++;
    if (files == 2) first = Raw{};
    if (best.found && !(name < best.name)) continue;
    if (best.held && best.disk.bytes.size() + std::min(claim, kMaxDecoded) > kMaxDecoded) {
      best.disk = Raw{};
      best.held = false;
    }
    std::vector<uint8_t> bytes;
    uint64_t limit = std::min(kMaxDecoded, kMaxUnpacked - unpacked);
    Result r = read_member(*m, claim, limit, bytes);
    if ((*passed_on = m->passed_on)) return Result::damaged;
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
  if ((*passed_on = m->passed_on)) return Result::damaged;
  m.reset();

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
  m = open_members(data, n, own, opened);
  for (size_t file = 0; m && m->next(name, claim); file++) {
    if (file < best.file) continue;
    std::vector<uint8_t> bytes;
    bool wanted = false;
    if (read_member(*m, claim, kMaxDecoded, bytes) != Result::decoded || as_disk(bytes, out, &wanted) != Result::decoded ||
        !wanted) {
      out = Raw{};
      *passed_on = m->passed_on;
      return Result::damaged;
    }
    return Result::decoded;
  }
  *passed_on = m && m->passed_on;
  return Result::damaged;
}

// unpack_members likewise.
Result members_with(const uint8_t* data, size_t n, bool (*wanted)(const std::string& name), std::vector<Member>& out,
                    bool own, bool* passed_on) {
  Result opened;
  std::unique_ptr<Members> m = open_members(data, n, own, opened);
  if (!m) return opened;
  uint64_t kept = 0;
  Member member;
  uint64_t claim;
  for (size_t files = 0; files < kMaxMembers && m->next(member.name, claim); files++) {
    if (!wanted(member.name)) continue;
    Result r = read_member(*m, claim, kMaxDecoded - kept, member.bytes);
    if ((*passed_on = m->passed_on) || r != Result::decoded) {
      out.clear();
      return r;
    }
    kept += member.bytes.size();
    out.push_back(std::move(member));
    member = Member{};
  }
  if ((*passed_on = m->passed_on)) return Result::damaged;
  std::stable_sort(out.begin(), out.end(), [](const Member& x, const Member& y) { return x.name < y.name; });
  return Result::decoded;
}

}  // namespace

bool is_stream(const uint8_t* data, size_t n) {
  return is_gzip(data, n) || is_xz(data, n) || starts(data, n, "BZh", 3);
}

bool is_container(const uint8_t* data, size_t n) {
  return is_stream(data, n) || starts(data, n, "PK\x03\x04", 4) || starts(data, n, "PK\x05\x06", 4) ||
         is_7z(data, n);
}

const char* container_kind(const uint8_t* data, size_t n) {
  if (is_gzip(data, n)) return "gzip";
  if (is_xz(data, n)) return "xz";
  if (starts(data, n, "BZh", 3)) return "bzip2";
  if (starts(data, n, "PK\x03\x04", 4) || starts(data, n, "PK\x05\x06", 4)) return "zip";
  if (is_7z(data, n)) return "7z";
  return nullptr;
}

void use_own_readers(bool on) { own_readers = on; }

Result unpack_container(const uint8_t* data, size_t n, Raw& out, const MemberDisk& as_disk) {
  out = Raw{};
  if (!is_container(data, n)) return Result::not_mine;
  bool passed_on = false;
  Result r = unpack_with(data, n, out, as_disk, true, &passed_on);
  if (!passed_on) return r;
  out = Raw{};
  return unpack_with(data, n, out, as_disk, false, &passed_on);
}

Result unpack_members(const uint8_t* data, size_t n, bool (*wanted)(const std::string& name),
                      std::vector<Member>& out) {
  out.clear();
  if (!is_container(data, n)) return Result::not_mine;
  if (is_stream(data, n)) return Result::decoded;
  bool passed_on = false;
  Result r = members_with(data, n, wanted, out, true, &passed_on);
  if (!passed_on) return r;
  out.clear();
  return members_with(data, n, wanted, out, false, &passed_on);
}

}  // namespace dos::image
