// Apple II sectors. An address field is D5 AA 96, the volume, track,
// sector and their XOR, each byte written four-and-four (its odd bits, then
// its even bits, between 1s), and DE AA. A data field is D5 AA AD and 343
// disk bytes of six bits each, chained by XOR: 86 of the 256 bytes' low two
// bits (bits swapped, three bytes to each: i, i + 86, i + 172), then the 256
// bytes' high six bits, then their checksum; and DE AA.
#include "platform/image/codec/gcr_apple.h"

#include "platform/image/codec/gcr_nibbles.h"

namespace dos::image {
namespace {

constexpr unsigned kSectors = 16;
// The physical sector that DOS 3.3 keeps its sector s in.
constexpr uint8_t kDosToPhysical[kSectors] = {0, 13, 11, 9, 7, 5, 3, 1, 14, 12, 10, 8, 6, 4, 2, 15};
constexpr size_t kTwos = 86, kFields = kTwos + 256 + 1;
constexpr size_t kDataWithin = 48;  // disk bytes from an address field's end to its data mark

uint8_t four_and_four(const uint8_t* p) { return uint8_t((p[0] << 1 | 1) & p[1]); }

// The 256 bytes of a data field's 343 disk bytes; false when one codes no
// six bits or the checksum fails.
bool six_and_two(const uint8_t* p, uint8_t* out) {
  uint8_t v[kFields], x = 0;
  for (size_t i = 0; i < kFields; i++) {
    uint8_t s = gcr::six(p[i]);
    if (s == gcr::kNoSix) return false;
    v[i] = x ^= s;
  }
  if (x != 0) return false;  // the last undoes the chain
  for (size_t i = 0; i < 256; i++) {
    unsigned two = v[i % kTwos] >> (2 * (i / kTwos)) & 3;
    out[i] = uint8_t(v[kTwos + i] << 2 | (two & 1) << 1 | two >> 1);
  }
  return true;
}

}  // namespace

bool read_apple_track(const std::vector<uint8_t>& cells, unsigned cyl, unsigned head, SectorMap& map) {
  static const auto dos_of = [] {
    std::array<uint8_t, kSectors> t{};
    for (unsigned s = 0; s < kSectors; s++) t[kDosToPhysical[s]] = uint8_t(s);
    return t;
  }();
  std::vector<uint8_t> b;
  // Once round and a sector more: 400 disk bytes of 8 cells, and room for
  // self-sync bytes.
  gcr::disk_bytes(cells, 4000, b);
  uint8_t data[256];
  unsigned ids = 0;
  for (size_t i = 0; ids < kMaxTrackIds;) {
    size_t p = gcr::find_mark(b, i, b.size(), 0xD5, 0xAA, 0x96);
    if (p == SIZE_MAX || p + 10 > b.size()) break;
    i = p;
    uint8_t volume = four_and_four(&b[p]), track = four_and_four(&b[p + 2]), sector = four_and_four(&b[p + 4]);
    if ((volume ^ track ^ sector) != four_and_four(&b[p + 6]) || sector >= kSectors || b[p + 8] != 0xDE ||
        b[p + 9] != 0xAA)
      continue;
    ids++;
    i = p + 10;
    size_t d = gcr::find_mark(b, i, i + kDataWithin, 0xD5, 0xAA, 0xAD);
    bool good = false;
    const char* why = "no data field";
    if (d != SIZE_MAX && d + kFields + 1 <= b.size()) {
      why = "data checksum error";
      good = six_and_two(&b[d], data) && b[d + kFields] == 0xDE;
      i = d + kFields;
    }
    if (!map.add(cyl, head, dos_of[sector], good ? data : nullptr, sizeof data, why)) return false;
  }
  return true;
}

}  // namespace dos::image
