// The sectors an archival image records, gathered track by track and laid
// out as a raw image: cylinder, head, then sector number, whatever order
// (interleave, skew) the tracks hold them in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/image/disk_image.h"

namespace dos::image {

class SectorMap {
 public:
  // Records sector `number` of the track at (cyl, head), size bytes long;
  // data null when the image has its ID but no readable data. The first
  // readable copy of a number wins; `why` says what ails an unreadable one.
  // False when the data kept would pass kMaxDecoded.
  bool add(unsigned cyl, unsigned head, unsigned number, const uint8_t* data, size_t size,
           const char* why = "unreadable");

  // The disk: as many cylinders and heads as hold sectors; the sector size,
  // first and last sector number most tracks agree on. Slots with no
  // readable sector of that size are holes, each named in out.missing;
  // damaged when the image knows (has an ID of) less than an eighth of the
  // slots.
  Result build(Raw& out) const;

 private:
  struct Sector {
    size_t size;
    bool readable;
    size_t at;  // in pool_
    const char* why;  // when not readable
  };
  static uint32_t key(unsigned cyl, unsigned head, unsigned number) {
    return uint32_t(cyl) << 16 | uint32_t(head & 0xFF) << 8 | (number & 0xFF);
  }
  std::map<uint32_t, Sector> sectors_;
  std::vector<uint8_t> pool_;
};

}  // namespace dos::image
