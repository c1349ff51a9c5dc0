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

  // A track of a disk laid out as its platform's own image lays it out:
  // the track side, and how many sectors it holds, numbered from 0.
  struct Track {
    unsigned cyl, head, sectors;
  };
  // The disk as those tracks one after another, each sector `size` bytes:
  // for a disk whose zones hold fewer sectors on the inner tracks, or whose
  // image takes one side before the other. The shape is the largest track's
  // (cylinders and heads as the tracks name them, sectors the most any
  // holds, numbered from 0); holes and damage as for build.
  Result build(const std::vector<Track>& tracks, size_t size, Raw& out) const;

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
  // Sector s of track (c, h) into out at `at`, or a hole named in
  // out.missing where it has no readable copy of that size.
  void place(unsigned c, unsigned h, unsigned s, uint64_t size, uint64_t at, Raw& out) const;
  // The copy's place, or null when the copy kept is worth more.
  Sector* slot(unsigned cyl, unsigned head, unsigned number, size_t size, bool has_data, const char* why);
  std::map<uint32_t, Sector> sectors_;
  std::vector<uint8_t> pool_;
};

}  // namespace dos::image
