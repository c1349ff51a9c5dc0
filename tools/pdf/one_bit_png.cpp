// The 1-bit PNG: chunks appended to a string, the pixels deflated row by
// row into IDAT chunks as zlib gives them out.
#include "pdf/one_bit_png.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace fjpdf {
namespace {

// A PNG chunk: length, type, data, CRC of type and data.
void put_chunk(std::string& out, const char* type, const unsigned char* data, size_t n) {
  auto be32 = [&](uint32_t v) {
    for (int k = 3; k >= 0; --k) out += static_cast<char>(v >> (8 * k));
  };
  be32(static_cast<uint32_t>(n));
  out.append(type, 4);
  out.append(reinterpret_cast<const char*>(data), n);
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  if (n) crc = crc32_z(crc, data, n);  // (a null buffer would reset it)
  be32(static_cast<uint32_t>(crc));
}

// Eight pixels' coverage, the first at the lowest address, as one byte of
// the picture, the first the highest bit: a pixel's bit is the top bit of
// its coverage (at least 128), inverted (black is 0). The top bits,
// shifted down to each byte's lowest bit, are gathered into the top byte
// by one multiplication: byte k's bit lands on bit 63 - k, and no two
// products meet there or carry into it.
unsigned char eight_pixels(const unsigned char* a) {
  uint64_t v;
  std::memcpy(&v, a, 8);
  if (v == 0) return 0xFF;  // no ink: the common case
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t tops = (v >> 7) & 0x0101010101010101ull;
    return static_cast<unsigned char>(~((tops * 0x8040201008040201ull) >> 56));
  } else {
    unsigned b = 0;
    for (int k = 0; k < 8; ++k) b |= static_cast<unsigned>(a[k] >> 7) << (7 - k);
    return static_cast<unsigned char>(~b);
  }
}

// zlib's fastest kind of search (levels 1 to 3), at its most thorough: a
// third of the default level's time on a page of text, whose long runs of
// white the default level searches slowly, for a file a quarter larger.
constexpr int kLevel = 3;

}  // namespace

OneBitPng::OneBitPng(int w, int h, int dpi, std::string& out)
    : w_(w), out_(out), row_(static_cast<size_t>(w + 7) / 8 + 1), packed_(1 << 18) {
  out.append("\x89PNG\r\n\x1a\n", 8);
  unsigned char ihdr[13] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};  // 1-bit grey
  for (int k = 0; k < 4; ++k) {
    ihdr[k] = static_cast<unsigned char>(w >> (24 - 8 * k));
    ihdr[4 + k] = static_cast<unsigned char>(h >> (24 - 8 * k));
  }
  put_chunk(out, "IHDR", ihdr, sizeof ihdr);
  // The resolution, in pixels a metre.
  const uint32_t per_metre = static_cast<uint32_t>(dpi / 0.0254 + 0.5);
  unsigned char phys[9] = {0, 0, 0, 0, 0, 0, 0, 0, 1};  // unit: the metre
  for (int k = 0; k < 4; ++k)
    phys[k] = phys[4 + k] = static_cast<unsigned char>(per_metre >> (24 - 8 * k));
  put_chunk(out, "pHYs", phys, sizeof phys);
  open_ = deflateInit(&z_, kLevel) == Z_OK;
  if (!open_) fault_ = "zlib cannot be initialised";
}

OneBitPng::~OneBitPng() {
  if (open_) deflateEnd(&z_);
}

// Deflates what zlib was given; each piece it gives out is an IDAT chunk.
bool OneBitPng::drain(int flush, std::string& error) {
  do {
    z_.next_out = packed_.data();
    z_.avail_out = static_cast<uInt>(packed_.size());
    if (deflate(&z_, flush) == Z_STREAM_ERROR) {
      fault_ = "zlib failed";
      return error = fault_, false;
    }
    size_t n = packed_.size() - z_.avail_out;
    if (n) put_chunk(out_, "IDAT", packed_.data(), n);
  } while (z_.avail_out == 0);
  return true;
}

bool OneBitPng::rows(const unsigned char* ink, int stride, int n, std::string& error) {
  if (fault_) return error = fault_, false;
  for (int y = 0; y < n; ++y) {
    const unsigned char* a = ink + static_cast<size_t>(y) * static_cast<size_t>(stride);
    row_[0] = 0;  // filter: none
    int x = 0;
    for (; x + 8 <= w_; x += 8) row_[1 + x / 8] = eight_pixels(a + x);
    if (x < w_) {  // the last pixels; the bits past the edge white
      unsigned b = 0;
      for (int k = 0; x + k < w_; ++k) b |= static_cast<unsigned>(a[x + k] >> 7) << (7 - k);
      row_[1 + x / 8] = static_cast<unsigned char>(~b);
    }
    z_.next_in = row_.data();
    z_.avail_in = static_cast<uInt>(row_.size());
    if (!drain(Z_NO_FLUSH, error)) return false;
  }
  return true;
}

bool OneBitPng::finish(std::string& error) {
  if (fault_) return error = fault_, false;
  if (!drain(Z_FINISH, error)) return false;
  put_chunk(out_, "IEND", nullptr, 0);
  return true;
}

}  // namespace fjpdf
