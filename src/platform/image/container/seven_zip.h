// The common 7z archive read through liblzma's raw decoder (lzma_loader),
// without libarchive: folders of LZMA or LZMA2, each alone or followed by an
// x86 BCJ or a one-byte delta filter, one packed stream a folder, the header
// plain or packed so itself, names in ASCII. Whatever else an archive holds
// is passed on to libarchive, and so is every fault this reader finds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/image/container/members.h"

namespace dos::image {

// One folder: its coders as liblzma's filters, the packed stream it reads.
struct SevenZipFolder {
  bool lzma2 = true;         // else LZMA
  uint8_t props[5] = {};     // the LZMA or LZMA2 coder's properties
  size_t props_size = 0;
  uint8_t filter = 0;        // 0, or 'x' for x86 BCJ, 'd' for delta (distance 1)
  uint64_t pack_at = 0, pack_size = 0;  // in the archive
  uint64_t coded_size = 0;   // what LZMA or LZMA2 gives (before the filter)
  uint64_t size = 0;         // what the folder gives
  bool crc_set = false;
  uint32_t crc = 0;
};

// One entry as libarchive lists it: a regular file (empty, or a run of its
// folder's bytes) or something else (a directory, a file of another type),
// which is never given.
struct SevenZipFile {
  std::string name;
  bool regular = false;
  size_t folder = 0;  // when size > 0
  uint64_t at = 0, size = 0;  // in the folder's bytes
  bool crc_set = false;
  uint32_t crc = 0;
};

struct SevenZipArchive {
  std::vector<SevenZipFolder> folders;
  std::vector<SevenZipFile> files;
};

// The archive's layout, its header unpacked when packed; false when it is
// not of the kind read here (or damaged), for libarchive.
bool read_seven_zip(const uint8_t* data, size_t n, SevenZipArchive& out);

// A folder's decoder, kept between reads of its bytes in order: read gives
// size bytes of the folder from `from` on (starting the folder again when
// it is another, or `from` lies behind), false when they cannot be
// decoded.
class SevenZipDecoder {
 public:
  explicit SevenZipDecoder(const uint8_t* data) : data_(data) {}
  ~SevenZipDecoder();
  SevenZipDecoder(const SevenZipDecoder&) = delete;
  SevenZipDecoder& operator=(const SevenZipDecoder&) = delete;
  bool read(const SevenZipFolder& f, size_t folder, uint64_t from, uint8_t* out, size_t size);

 private:
  bool start(const SevenZipFolder& f);
  bool decode(uint8_t* out, size_t size);

  const uint8_t* data_;  // the archive, whose folders' packed streams lie in it
  void* stream_ = nullptr;  // the lzma_stream
  size_t folder_ = SIZE_MAX;
  uint64_t at_ = 0;
};

// The archive's members; null when liblzma cannot be loaded (needs_liblzma)
// or the archive is not of the kind read here (then r is not_mine).
std::unique_ptr<Members> seven_zip_members(const uint8_t* data, size_t n, Result& r);

}  // namespace dos::image
