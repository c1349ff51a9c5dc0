// A zip of KryoFlux streams read as libarchive would unpack it, each stream
// inflated only as far as its revolutions are read. The zip's end record
// (within the last 64 KiB and 22 bytes) gives its central directory: a
// record a member (PK 1 2; what made it, its flags, method, CRC, sizes,
// name, external attributes and where its local header lies), each local
// header (PK 3 4) repeating the name, its data following. Only a plain zip
// is read so; any other is left to libarchive.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "platform/image/container/container.h"
#include "platform/image/flux/kryoflux.h"

namespace dos::image {
namespace {

constexpr size_t kEnd = 22, kDirectory = 46, kLocal = 30;
constexpr unsigned kStored = 0, kDeflated = 8;
constexpr size_t kChunk = size_t(16) << 10;  // inflated at a time: a walk stops near where it must

struct Entry {
  std::string name;
  unsigned method;
  uint64_t at, packed, size;  // the data's offset, its packed and its inflated size
};

// A directory record's member of a stream's name, from made-by, its
// external attributes and name: a regular file as libarchive takes it (a
// Unix mode of a regular file or none, no MS-DOS directory bit), named in
// ASCII, so that its name is the one libarchive gives.
bool plain_name(unsigned made_by, uint32_t attributes, const std::string& name) {
  unsigned mode = attributes >> 16;
  if (made_by >> 8 == 3 && mode != 0 && (mode & 0170000) != 0100000) return false;
  if (attributes & 0x10) return false;
  for (char c : name)
    if (uint8_t(c) < 0x20 || uint8_t(c) >= 0x7F) return false;
  return !name.empty() && name.back() != '/';
}

// The members of a plain zip (see kryoflux.h) in the order of their data,
// or false.
bool plain_zip(const uint8_t* data, size_t n, std::vector<Entry>& entries) {
  if (n < kEnd || memcmp(data, "PK\x03\x04", 4) != 0) return false;
  size_t e = n - kEnd, stop = n - std::min(n, kEnd + 0xFFFF);
  while (memcmp(data + e, "PK\x05\x06", 4) != 0)
    if (e-- == stop) return false;
  Reader end(data + e, n - e);
  end.skip(4);
  unsigned disk = end.le16(), start = end.le16(), here = end.le16(), count = end.le16();
  uint32_t size = end.le32(), offset = end.le32();
  if (!end.ok() || disk != 0 || start != 0 || here != count || count == 0xFFFF || count > kMaxMembers ||
      offset == 0xFFFFFFFFu || uint64_t(offset) + size > e)
    return false;
  const Reader file(data, n);
  Reader dir = file.at(offset).sub(size);
  for (unsigned i = 0; i < count; i++) {
    if (!dir.signature("PK\x01\x02", 4)) return false;
    unsigned made_by = dir.le16();
    dir.skip(2);
    unsigned flags = dir.le16(), method = dir.le16();
    dir.skip(8);
    uint32_t packed = dir.le32(), inflated = dir.le32();
    unsigned name_size = dir.le16(), extra = dir.le16(), comment = dir.le16();
    dir.skip(4);
    uint32_t attributes = dir.le32(), local = dir.le32();
    const uint8_t* name = dir.take(name_size);
    dir.skip(uint64_t(extra) + comment);
    if (!dir.ok() || (flags & 0x41) || (method != kStored && method != kDeflated) || packed == 0xFFFFFFFFu ||
        inflated == 0xFFFFFFFFu || local == 0xFFFFFFFFu || (method == kStored && packed != inflated))
      return false;
    Entry en{std::string(reinterpret_cast<const char*>(name), name_size), method, 0, packed, inflated};
    if (is_kryoflux_name(en.name) && !plain_name(made_by, attributes, en.name)) return false;
    Reader head = file.at(local);
    if (!head.signature("PK\x03\x04", 4)) return false;
    head.skip(22);
    unsigned head_name = head.le16(), head_extra = head.le16();
    const uint8_t* again = head.take(head_name);
    head.skip(head_extra);
    if (!head.ok() || head_name != name_size || memcmp(again, name, name_size) != 0 || head.left() < packed)
      return false;
    en.at = uint64_t(head.p - data);
    entries.push_back(std::move(en));
  }
  // libarchive's order, of members each at a place of its own.
  std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) { return x.at < y.at; });
  for (size_t i = 1; i < entries.size(); i++)
    if (entries[i].at == entries[i - 1].at) return false;
  return true;
}

// A member's bytes as far as they are inflated: its first few (zlib's
// state let go again) until it is walked, then into room, which holds the
// size the directory gives (no more are kept) and is shared by the members
// walked one after another; those of a member stored as it is where they
// lie. A stream that does not inflate ends where it fails.
class Inflated final : public StreamBytes {
 public:
  Inflated(const uint8_t* file, const Entry& e, std::vector<uint8_t>& room)
      : packed_(file + e.at), entry_(e), room_(room) {
    if (e.method == kStored) data = packed_, have = size_t(e.size);
  }
  ~Inflated() override { done(); }
  // Its first bytes; false when zlib cannot be loaded.
  bool start() {
    if (entry_.method == kStored) return true;
    if (!open()) return false;
    data = head_;
    while (inflate_into(head_, std::min<uint64_t>(sizeof head_, entry_.size))) {
    }
    size_t first = have;
    done();
    data = head_, have = first;
    return true;
  }
  void begin() override {
    if (entry_.method == kStored) return;
    data = room_.data(), have = 0;
    walking_ = open();
  }
  bool more() override { return walking_ && inflate_into(room_.data(), size_t(entry_.size)); }
  void done() override {
    if (z_) inflateEnd(z_.get());
    z_.reset();
    walking_ = false;
    if (entry_.method != kStored) data = nullptr, have = 0;
  }

 private:
  bool open() {
    z_ = std::make_unique<z_stream>();
    *z_ = z_stream{};
    z_->next_in = const_cast<Bytef*>(packed_);
    z_->avail_in = uInt(entry_.packed);
    if (inflateInit2(z_.get(), -MAX_WBITS) == Z_OK) return true;
    z_.reset();
    return false;
  }
  // The next bytes into to, which holds `limit`: false when none came.
  bool inflate_into(uint8_t* to, size_t limit) {
    if (!z_ || have >= limit) return false;
    size_t want = std::min(kChunk, limit - have);
    z_->next_out = to + have;
    z_->avail_out = uInt(want);
    int r = inflate(z_.get(), Z_SYNC_FLUSH);
    size_t got = want - z_->avail_out;
    have += got;
    if (r != Z_OK || got == 0) {
      inflateEnd(z_.get());
      z_.reset();
    }
    return got > 0;
  }

  const uint8_t* packed_;
  Entry entry_;
  std::vector<uint8_t>& room_;
  std::unique_ptr<z_stream> z_;
  uint8_t head_[16];
  bool walking_ = false;
};

}  // namespace

Result decode_kryoflux_zip(const uint8_t* data, size_t n, Raw& out) {
  out = Raw{};
  std::vector<Entry> entries;
  if (!plain_zip(data, n, entries)) return Result::not_mine;
  uint64_t total = 0, most = 0;
  for (const Entry& e : entries)
    if (is_kryoflux_name(e.name)) total += e.size, most = std::max(most, e.size);
  if (total > kMaxDecoded) return Result::not_mine;
  std::vector<uint8_t> room(static_cast<size_t>(most));
  std::vector<std::unique_ptr<Inflated>> held;
  std::vector<NamedStream> streams;
  for (const Entry& e : entries) {
    if (!is_kryoflux_name(e.name)) continue;
    held.push_back(std::make_unique<Inflated>(data, e, room));
    if (!held.back()->start()) return Result::not_mine;
    streams.push_back({e.name, held.back().get()});
  }
  std::stable_sort(streams.begin(), streams.end(),
                   [](const NamedStream& x, const NamedStream& y) { return x.name < y.name; });
  return decode_kryoflux_streams(streams, out);
}

}  // namespace dos::image
