// An xz stream unpacked by liblzma's stream decoder, as libarchive's xz
// filter unpacks it (concatenated streams, no limit on the decoder's
// memory), in one call into a buffer of the size its index claims. What
// this does not read the same way is passed on to libarchive: no index, an
// empty stream, one longer than its index says (streams before the last),
// damage, and a stream that holds another, which libarchive unpacks too.
#include "platform/image/container/xz_stream.h"

#include <lzma.h>

#include "base/bytes.h"
#include "platform/image/container/lzma_loader.h"
#include "platform/image/container/lzma_window.h"

namespace dos::image {
namespace {

class XzStream : public Members {
 public:
  XzStream(const uint8_t* data, size_t n) : data_(data), n_(n) {}

  bool next(std::string& name, uint64_t& claim) override {
    if (done_) return false;
    done_ = true;
    name.clear();
    claim = xz_size(data_, n_);
    return true;
  }

  Result read(uint64_t claim, uint64_t limit, std::vector<uint8_t>& bytes) override {
    if (claim == kUnknownSize || claim == 0 || claim > limit) return pass_on();
    bytes.resize(size_t(claim));
    lzma_stream s = LZMA_STREAM_INIT;
    s.allocator = lzma_window();
    bool whole = lzma_stream_decoder(&s, UINT64_MAX, LZMA_CONCATENATED) == LZMA_OK;
    if (whole) {
      s.next_in = data_;
      s.avail_in = n_;
      s.next_out = bytes.data();
      s.avail_out = bytes.size();
      whole = lzma_code(&s, LZMA_FINISH) == LZMA_STREAM_END && s.avail_out == 0;
    }
    lzma_end(&s);
    if (!whole || is_stream(bytes.data(), bytes.size())) return pass_on();
    return Result::decoded;
  }

 private:
  Result pass_on() {
    passed_on = true;
    return Result::damaged;
  }

  const uint8_t* data_;
  size_t n_;
  bool done_ = false;
};

}  // namespace

uint64_t xz_size(const uint8_t* data, size_t n) {
  const Reader file(data, n);
  while (n >= 4 && file.at(n - 4).le32() == 0) n -= 4;  // stream padding
  // The footer: a CRC, the index's size in 4-byte units less one, the
  // stream's flags and "YZ". The index lies between the footer and the
  // stream's own 12-byte header.
  if (n < 24) return kUnknownSize;
  Reader footer = file.at(n - 12);
  footer.skip(4);
  uint64_t index = (uint64_t(footer.le32()) + 1) * 4;
  footer.skip(2);
  if (!footer.signature("YZ", 2) || index > n - 24) return kUnknownSize;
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
  if (r.u8() != 0) return kUnknownSize;
  uint64_t records = varint(), total = 0;
  for (uint64_t k = 0; k < records && r.ok(); k++) {
    varint();  // the block's size as stored
    uint64_t size = varint();
    total = size > kUnknownSize - 1 - total ? kUnknownSize - 1 : total + size;
  }
  return r.ok() ? total : kUnknownSize;
}

std::unique_ptr<Members> xz_members(const uint8_t* data, size_t n, Result& r) {
  if (!lzma_load()) return r = Result::needs_liblzma, nullptr;
  return std::make_unique<XzStream>(data, n);
}

}  // namespace dos::image
