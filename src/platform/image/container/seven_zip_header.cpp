// A 7z archive's header, read as libarchive reads it, into the layout
// seven_zip.cpp decodes: every count is bounded by the bytes that hold it
// before anything is sized by it, and whatever libarchive would read in a
// way of its own (another coder, a filter's option it passes over, anti
// items, a link, a name beyond ASCII) makes the archive not of this kind.
#include <sys/stat.h>

#include <lzma.h>

#include "base/bytes.h"
#include "platform/image/container/seven_zip.h"

namespace dos::image {
namespace {

enum : uint8_t {
  kEnd = 0, kHeader = 1, kArchiveProperties = 2, kAdditionalStreamsInfo = 3, kMainStreamsInfo = 4, kFilesInfo = 5,
  kPackInfo = 6, kUnpackInfo = 7, kSubStreamsInfo = 8, kSize = 9, kCrc = 10, kFolder = 11, kCodersUnpackSize = 12,
  kNumUnpackStream = 13, kEmptyStream = 14, kEmptyFile = 15, kAnti = 16, kName = 17, kWinAttributes = 21,
  kEncodedHeader = 23,
};

// The most bytes a packed header may unpack to, and the most folders and
// files read here: a larger archive is libarchive's.
constexpr uint64_t kMaxHeader = uint64_t(16) << 20;
constexpr size_t kMaxEntries = 65536;

void fail(Reader& r) { r.skip(UINT64_MAX); }

// 7z's number: the leading 1 bits of its first byte count the bytes after
// it (the low ones first), the first byte's other bits are the highest.
uint64_t number(Reader& r) {
  uint8_t first = r.u8();
  uint64_t v = 0;
  for (int i = 0; i < 8; i++) {
    uint8_t mask = uint8_t(0x80 >> i);
    if (!(first & mask)) return v | (uint64_t(first & (mask - 1)) << (8 * i));
    v |= uint64_t(r.u8()) << (8 * i);
  }
  return v;
}

// A count of things each at least one byte (or bit) of what is left.
size_t count(Reader& r, uint64_t per_byte = 1) {
  uint64_t v = number(r);
  if (v > uint64_t(r.left()) * per_byte) fail(r);
  return r.ok() ? size_t(v) : 0;
}

void expect(Reader& r, uint8_t id) {
  if (r.u8() != id) fail(r);
}

std::vector<bool> bools(Reader& r, size_t n) {
  std::vector<bool> v(r.left() * 8 >= n ? n : 0);
  if (v.size() != n) fail(r);
  uint8_t byte = 0;
  for (size_t i = 0; i < v.size(); i++) {
    if (i % 8 == 0) byte = r.u8();
    v[i] = byte & (0x80 >> (i % 8));
  }
  return v;
}

// Which of n things are there; each that is takes 4 bytes after this.
std::vector<bool> defined(Reader& r, size_t n) {
  if (!r.u8()) return bools(r, n);
  if (n > r.left() / 4) fail(r);
  return std::vector<bool>(r.ok() ? n : 0, true);
}

// n digests, of which set says which are there.
void digests(Reader& r, size_t n, std::vector<bool>& set, std::vector<uint32_t>& crc) {
  set = defined(r, n);
  crc.assign(set.size(), 0);
  for (size_t i = 0; i < set.size() && r.ok(); i++)
    if (set[i]) crc[i] = r.le32();
}

bool is(const uint8_t* id, size_t size, const char* want, size_t k) { return size == k && memcmp(id, want, k) == 0; }

// One coder of a folder: LZMA or LZMA2 (main), or a filter after it.
void coder(Reader& r, SevenZipFolder& f, bool main) {
  uint8_t flags = r.u8();
  size_t id_size = flags & 0x0F;
  const uint8_t* id = r.take(id_size);
  if (flags & 0xD0) return fail(r);  // several streams, or alternatives
  size_t props_size = flags & 0x20 ? count(r) : 0;
  const uint8_t* props = r.take(props_size);
  if (!r.ok()) return;
  if (main) {
    f.lzma2 = is(id, id_size, "\x21", 1);
    if (!f.lzma2 && !is(id, id_size, "\x03\x01\x01", 3)) return fail(r);
    if (props_size != (f.lzma2 ? 1u : 5u)) return fail(r);
    memcpy(f.props, props, props_size);
    f.props_size = props_size;
  } else if (is(id, id_size, "\x03\x03\x01\x03", 4) && props_size == 0) {
    f.filter = 'x';
  } else if (is(id, id_size, "\x03", 1) && (props_size == 0 || (props_size == 1 && props[0] == 0))) {
    f.filter = 'd';  // libarchive's delta is of one byte, whatever the option
  } else {
    fail(r);
  }
}

// A folder as 7-Zip writes one: LZMA or LZMA2 first, reading the packed
// stream, then perhaps a filter, its input (stream 1) bound to LZMA's
// output (stream 0).
void folder(Reader& r, SevenZipFolder& f) {
  size_t coders = number(r);
  if (coders != 1 && coders != 2) return fail(r);
  coder(r, f, true);
  if (coders == 2) coder(r, f, false);
  if (coders == 2 && (number(r) != 1 || number(r) != 0)) fail(r);
}

struct Streams {
  std::vector<SevenZipFolder> folders;
  std::vector<uint64_t> sizes;  // of every substream, folder after folder
  std::vector<size_t> per_folder;
  std::vector<bool> crc_set;
  std::vector<uint32_t> crc;
};

void pack_info(Reader& r, std::vector<uint64_t>& at, std::vector<uint64_t>& size, size_t n) {
  uint64_t pos = number(r);
  size_t packs = count(r);
  expect(r, kSize);
  uint64_t next = 32 + pos;
  for (size_t i = 0; i < packs && r.ok(); i++) {
    uint64_t s = number(r);
    if (next > n || s > n - next) return fail(r);
    at.push_back(next);
    size.push_back(s);
    next += s;
  }
  uint8_t id = r.u8();
  if (id == kCrc) {
    std::vector<bool> set;
    std::vector<uint32_t> crc;
    digests(r, packs, set, crc);
    id = r.u8();
  }
  if (id != kEnd) fail(r);
}

void unpack_info(Reader& r, Streams& s) {
  expect(r, kFolder);
  size_t folders = count(r);
  if (folders > kMaxEntries || r.u8() != 0) return fail(r);  // or external
  s.folders.resize(folders);
  for (SevenZipFolder& f : s.folders) {
    folder(r, f);
    if (!r.ok()) return;
  }
  expect(r, kCodersUnpackSize);
  for (SevenZipFolder& f : s.folders) {
    f.coded_size = number(r);
    f.size = f.filter ? number(r) : f.coded_size;
  }
  uint8_t id = r.u8();
  if (id == kCrc) {
    std::vector<bool> set;
    std::vector<uint32_t> crc;
    digests(r, folders, set, crc);
    for (size_t i = 0; i < set.size(); i++) s.folders[i].crc_set = set[i], s.folders[i].crc = crc[i];
    id = r.u8();
  }
  if (id != kEnd) fail(r);
}

void substreams(Reader& r, Streams& s) {
  s.per_folder.assign(s.folders.size(), 1);
  uint8_t id = r.u8();
  if (id == kNumUnpackStream) {
    for (size_t& k : s.per_folder) k = count(r, 8);
    id = r.u8();
  }
  for (size_t i = 0; i < s.folders.size() && r.ok(); i++) {
    uint64_t sum = 0;
    for (size_t k = 1; k < s.per_folder[i] && r.ok(); k++) {
      uint64_t size = id == kSize ? number(r) : 0;
      if (id != kSize || size > s.folders[i].size - sum) return fail(r);
      sum += size;
      s.sizes.push_back(size);
    }
    if (s.per_folder[i]) s.sizes.push_back(s.folders[i].size - sum);
  }
  if (id == kSize) id = r.u8();
  // A folder's one substream has the folder's digest; the rest follow.
  size_t unknown = 0;
  for (size_t i = 0; i < s.folders.size(); i++)
    if (!(s.per_folder[i] == 1 && s.folders[i].crc_set)) unknown += s.per_folder[i];
  std::vector<bool> set;
  std::vector<uint32_t> crc;
  if (id == kCrc) {
    digests(r, unknown, set, crc);
    id = r.u8();
  }
  if (id != kEnd) return fail(r);
  size_t next = 0;
  for (size_t i = 0; i < s.folders.size() && r.ok(); i++)
    for (size_t k = 0; k < s.per_folder[i]; k++) {
      bool own = s.per_folder[i] == 1 && s.folders[i].crc_set;
      bool have = own || (next < set.size() && set[next]);
      s.crc_set.push_back(have);
      s.crc.push_back(own ? s.folders[i].crc : have ? crc[next] : 0);
      if (!own) next++;
    }
}

// StreamsInfo: the folders, their packed streams and their substreams.
void streams(Reader& r, Streams& s, size_t n) {
  std::vector<uint64_t> at, size;
  uint8_t id = r.u8();
  if (id == kPackInfo) {
    pack_info(r, at, size, n);
    id = r.u8();
  }
  if (id == kUnpackInfo) {
    unpack_info(r, s);
    id = r.u8();
  }
  if (at.size() != s.folders.size()) return fail(r);  // one packed stream a folder
  for (size_t i = 0; i < at.size(); i++) s.folders[i].pack_at = at[i], s.folders[i].pack_size = size[i];
  if (id == kSubStreamsInfo) {
    substreams(r, s);
    id = r.u8();
  } else {
    for (const SevenZipFolder& f : s.folders) {
      s.per_folder.push_back(1);
      s.sizes.push_back(f.size);
      s.crc_set.push_back(f.crc_set);
      s.crc.push_back(f.crc);
    }
  }
  if (id != kEnd) fail(r);
}

// FilesInfo, with the streams the files' bytes lie in.
void files(Reader& r, const Streams& s, SevenZipArchive& out) {
  size_t n = count(r);
  if (n > kMaxEntries || n > r.left() / 2) return fail(r);  // a name is two bytes at least
  std::vector<bool> empty_stream, empty_file, attr_set;
  std::vector<uint32_t> attr;
  std::vector<std::string> names;
  for (uint8_t id; r.ok() && (id = r.u8()) != kEnd;) {
    Reader p = r.sub(number(r));
    if (id == kEmptyStream) {
      empty_stream = bools(p, n);
    } else if (id == kEmptyFile) {
      size_t empty = 0;
      for (bool b : empty_stream) empty += b;
      empty_file = bools(p, empty);
    } else if (id == kAnti) {
      fail(p);
    } else if (id == kName) {
      if (p.u8() != 0) fail(p);  // external
      for (size_t i = 0; i < n && p.ok(); i++) {
        std::string name;
        for (uint16_t c; p.ok() && (c = p.le16()) != 0;) {
          if (c >= 0x80) fail(p);
          name += char(c);
        }
        names.push_back(name);
      }
    } else if (id == kWinAttributes) {
      attr_set = defined(p, n);
      if (p.u8() != 0) fail(p);  // external
      attr.assign(p.ok() ? attr_set.size() : 0, 0);
      for (size_t i = 0; i < attr_set.size() && p.ok(); i++)
        if (attr_set[i]) attr[i] = p.le32();
    }
    if (!p.ok()) fail(r);
  }
  if (!r.ok() || names.size() != n || (!empty_stream.empty() && empty_stream.size() != n)) return fail(r);
  // The types libarchive gives: a posix mode in the attributes' high half,
  // else a file with bytes is regular, and an empty one a directory unless
  // marked an empty file.
  size_t stream = 0, empty = 0;
  std::vector<size_t> folder_of;
  std::vector<uint64_t> at_of;
  for (size_t i = 0, k = 0; i < s.per_folder.size(); i++)
    for (uint64_t j = 0, at = 0; j < s.per_folder[i]; j++, k++) {
      folder_of.push_back(i);
      at_of.push_back(at);
      at += s.sizes[k];
    }
  for (size_t i = 0; i < n; i++) {
    SevenZipFile f;
    f.name = names[i];
    unsigned mode = i < attr.size() ? attr[i] >> 16 : 0, type = mode & S_IFMT;
    bool has_stream = empty_stream.empty() || !empty_stream[i];
    if (has_stream) {
      if (stream >= s.sizes.size()) return fail(r);
      if (!mode) type = S_IFREG;
      f.folder = folder_of[stream];
      f.at = at_of[stream];
      f.size = s.sizes[stream];
      f.crc_set = s.crc_set[stream];
      f.crc = s.crc[stream];
      stream++;
    } else {
      bool dir = empty_file.empty() || !(empty < empty_file.size() && empty_file[empty]);
      if (!empty_file.empty()) empty++;
      if (!mode) type = dir ? S_IFDIR : S_IFREG;
      else if (dir) type = S_IFDIR;
    }
    if (type == S_IFLNK) return fail(r);
    f.regular = type == S_IFREG;
    out.files.push_back(std::move(f));
  }
}

bool header(Reader r, size_t n, SevenZipArchive& out) {
  expect(r, kHeader);
  Streams s;
  uint8_t id = r.u8();
  if (id == kArchiveProperties || id == kAdditionalStreamsInfo) return false;
  if (id == kMainStreamsInfo) {
    streams(r, s, n);
    id = r.u8();
  }
  if (id == kFilesInfo) {
    files(r, s, out);
    id = r.u8();
  }
  if (id != kEnd || !r.ok()) return false;
  out.folders = std::move(s.folders);
  return true;
}

}  // namespace

bool read_seven_zip(const uint8_t* data, size_t n, SevenZipArchive& out) {
  out = SevenZipArchive{};
  Reader file(data, n);
  if (!file.signature("7z\xbc\xaf\x27\x1c", 6) || file.u8() != 0) return false;
  file.skip(1);
  uint32_t start_crc = file.le32();
  if (!file.ok() || n < 32 || lzma_crc32(data + 12, 20, 0) != start_crc) return false;
  uint64_t offset = file.le32() | uint64_t(file.le32()) << 32;
  uint64_t size = file.le32() | uint64_t(file.le32()) << 32;
  uint32_t crc = file.le32();
  if (size == 0 || offset > n - 32 || size > n - 32 - offset) return false;
  const uint8_t* at = data + 32 + offset;
  if (lzma_crc32(at, size_t(size), 0) != crc) return false;
  if (*at != kEncodedHeader) return header(Reader(at, size_t(size)), n, out);
  // A packed header: one folder, its bytes the plain header.
  Reader r(at + 1, size_t(size) - 1);
  Streams s;
  streams(r, s, n);
  if (!r.ok() || s.folders.size() != 1 || s.folders[0].size > kMaxHeader || !s.folders[0].crc_set) return false;
  std::vector<uint8_t> plain(size_t(s.folders[0].size));
  SevenZipDecoder d(data);
  if (!d.read(s.folders[0], 0, 0, plain.data(), plain.size()) ||
      lzma_crc32(plain.data(), plain.size(), 0) != s.folders[0].crc)
    return false;
  return header(Reader(plain.data(), plain.size()), n, out);
}

}  // namespace dos::image
