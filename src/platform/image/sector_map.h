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
  // data null when the image has its ID but no readable data. The data is
  // copied. The first readable copy of a number wins; `why` says what ails
  // an unreadable one. False when the data kept would pass kMaxDecoded.
  bool add(unsigned cyl, unsigned head, unsigned number, const uint8_t* data, size_t size,
           const char* why = "unreadable");
  // As add, for data that stays where it is until build (the image's own
  // bytes), and for a sector that is one byte throughout. Either may be
  // recorded as unreadable with its bytes: they fill its slot, a hole still,
  // until a readable copy comes.
  void add_in_place(unsigned cyl, unsigned head, unsigned number, const uint8_t* data, size_t size,
                    bool readable, const char* why = "unreadable");
  void add_filled(unsigned cyl, unsigned head, unsigned number, uint8_t fill, size_t size, bool readable,
                  const char* why = "unreadable");

  // The disk: as many cylinders and heads as hold sectors; the sector size
  // most tracks agree on, and the first and last sector number most tracks
  // of each side agree on (each physical track laid out by its own IDs, so
  // a side that numbers on from the other takes no more room); the track's
  // length that of the longest side. Slots with no
  // readable sector of that size are holes, each named in out.missing;
  // damaged when the image knows (has an ID of) less than an eighth of the
  // slots. out is emptied first.
  Result build(Raw& out) const;

  // How many sector IDs the track at (cyl, head) holds, and how many of
  // them with readable data.
  void count(unsigned cyl, unsigned head, unsigned& known, unsigned& readable) const;

 private:
  struct Sector {
    size_t size;
    bool readable;
    enum { none, pooled, in_place, filled } kind;
    size_t at;              // in pool_, when pooled; the fill byte, when filled
    const uint8_t* bytes;   // when in place
    const char* why;        // when not readable
  };
  static uint32_t key(unsigned cyl, unsigned head, unsigned number) {
    return uint32_t(cyl) << 16 | uint32_t(head & 0xFF) << 8 | (number & 0xFF);
  }
  // The copy's place, or null when the copy kept is worth more.
  Sector* slot(unsigned cyl, unsigned head, unsigned number, size_t size, bool has_data, const char* why);
  std::map<uint32_t, Sector> sectors_;
  std::vector<uint8_t> pool_;
};

}  // namespace dos::image
