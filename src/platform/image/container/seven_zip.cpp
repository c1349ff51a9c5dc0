// The members of a 7z archive of the common kind (seven_zip_header.cpp),
// each decoded by liblzma's raw decoder in its folder's order, as libarchive
// decodes them: a member passed over is decoded and dropped, a member read
// is checked against its CRC. A fault passes the whole archive on to
// libarchive, which then reads and judges it as it always did.
#include "platform/image/container/seven_zip.h"

#include <lzma.h>

#include <algorithm>

#include "platform/image/container/lzma_loader.h"
#include "platform/image/container/lzma_window.h"

namespace dos::image {

SevenZipDecoder::~SevenZipDecoder() {
  if (!stream_) return;
  lzma_end(static_cast<lzma_stream*>(stream_));
  delete static_cast<lzma_stream*>(stream_);
}

// The folder's filters as liblzma's raw decoder takes them, the one that
// decodes last first. LZMA is told its size, so that it ends there and a
// filter after it gives its last bytes too.
bool SevenZipDecoder::start(const SevenZipFolder& f) {
  if (!stream_) stream_ = new lzma_stream(LZMA_STREAM_INIT);
  auto* s = static_cast<lzma_stream*>(stream_);
  lzma_end(s);
  *s = LZMA_STREAM_INIT;
  s->allocator = lzma_window();
  lzma_options_delta delta{};
  delta.type = LZMA_DELTA_TYPE_BYTE;
  delta.dist = 1;
  lzma_filter filters[3] = {};
  size_t k = 0;
  if (f.filter == 'x') filters[k++] = {LZMA_FILTER_X86, nullptr};
  if (f.filter == 'd') filters[k++] = {LZMA_FILTER_DELTA, &delta};
  lzma_filter& coder = filters[k++];
  coder = {f.lzma2 ? LZMA_FILTER_LZMA2 : LZMA_FILTER_LZMA1EXT, nullptr};
  filters[k] = {LZMA_VLI_UNKNOWN, nullptr};
  if (lzma_properties_decode(&coder, lzma_window(), f.props, f.props_size) != LZMA_OK) return false;
  if (!f.lzma2) {
    auto* o = static_cast<lzma_options_lzma*>(coder.options);
    o->ext_flags = 0;
    o->ext_size_low = uint32_t(f.coded_size);
    o->ext_size_high = uint32_t(f.coded_size >> 32);
  }
  bool ok = lzma_raw_decoder(s, filters) == LZMA_OK;
  lzma_window()->free(nullptr, coder.options);
  s->next_in = data_ + f.pack_at;
  s->avail_in = size_t(f.pack_size);
  return ok;
}

bool SevenZipDecoder::decode(uint8_t* out, size_t size) {
  auto* s = static_cast<lzma_stream*>(stream_);
  s->next_out = out;
  s->avail_out = size;
  while (s->avail_out) {
    lzma_ret r = lzma_code(s, LZMA_FINISH);
    if (r != LZMA_OK && !(r == LZMA_STREAM_END && !s->avail_out)) return false;
  }
  return true;
}

bool SevenZipDecoder::read(const SevenZipFolder& f, size_t folder, uint64_t from, uint8_t* out, size_t size) {
  if (folder != folder_ || from < at_) {
    folder_ = SIZE_MAX;
    if (!start(f)) return false;
    folder_ = folder;
    at_ = 0;
  }
  uint8_t scratch[16384];
  while (at_ < from) {
    size_t k = size_t(std::min<uint64_t>(sizeof scratch, from - at_));
    if (!decode(scratch, k)) return folder_ = SIZE_MAX, false;
    at_ += k;
  }
  if (!decode(out, size)) return folder_ = SIZE_MAX, false;
  at_ += size;
  return true;
}

namespace {

class SevenZipMembers : public Members {
 public:
  SevenZipMembers(const uint8_t* data, SevenZipArchive archive)
      : archive_(std::move(archive)), decoder_(data) {}

  bool next(std::string& name, uint64_t& claim) override {
    while (++at_ < archive_.files.size() && !archive_.files[at_].regular) {
    }
    if (at_ >= archive_.files.size()) return false;
    name = archive_.files[at_].name;
    claim = archive_.files[at_].size;
    return true;
  }

  Result read(uint64_t claim, uint64_t limit, std::vector<uint8_t>& bytes) override {
    const SevenZipFile& f = archive_.files[at_];
    if (claim > limit) return pass_on();  // libarchive's bound, damaged or not
    bytes.resize(size_t(claim));
    if (claim && !decoder_.read(archive_.folders[f.folder], f.folder, f.at, bytes.data(), bytes.size()))
      return pass_on();
    if (f.crc_set && lzma_crc32(bytes.data(), bytes.size(), 0) != f.crc) return pass_on();
    return Result::decoded;
  }

 private:
  Result pass_on() {
    passed_on = true;
    return Result::damaged;
  }

  SevenZipArchive archive_;
  SevenZipDecoder decoder_;
  size_t at_ = SIZE_MAX;
};

}  // namespace

std::unique_ptr<Members> seven_zip_members(const uint8_t* data, size_t n, Result& r) {
  if (!lzma_load()) return r = Result::needs_liblzma, nullptr;
  SevenZipArchive archive;
  if (!read_seven_zip(data, n, archive)) return r = Result::not_mine, nullptr;
  return std::make_unique<SevenZipMembers>(data, std::move(archive));
}

}  // namespace dos::image
