// The encodings a track may be written in, each decoded by a codec of its
// own (mfm.h and the others in this folder), and the one place where a
// disk's codec is chosen: every bit-cell and flux reader hands its track
// sides to a TrackDisk, which reads them with the codec the disk's first
// tracks are found to be in, and lays the sectors out in the order of the
// platform's own sector image.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/image/sector_map.h"

namespace dos::image {

// A codec's reader of one track side, as read_mfm_track (mfm.h) is: every
// sector found in the cells into map under (cyl, head); false when the map
// would pass kMaxDecoded.
using TrackReader = bool (*)(const std::vector<uint8_t>& cells, unsigned cyl, unsigned head, SectorMap& map);

struct Codec {
  const char* name;  // "MFM", "FM", ...
  TrackReader read;
  // The cells a revolution of the track side at this cylinder holds as its
  // drive wrote it (a zoned disk's differ from zone to zone), for the
  // phase-locked loop; 0 where the loop picks one of MFM's usual rates.
  double (*per_revolution)(unsigned cyl);
  // The sectors a track at this cylinder holds; 0 where tracks hold as many
  // as the best of them.
  unsigned (*sectors)(unsigned cyl);
  // The disk laid out as its platform's sector image.
  Result (*build)(const SectorMap& map, Raw& out);
};

// The codecs in the order a disk's tracks are tried: MFM first, as every
// disk was read before there were others.
extern const Codec kCodecs[];
extern const size_t kCodecCount;

// The sectors of a disk gathered track side by track side, whatever its
// encoding. Until a track side gives sectors the disk's codec is not known:
// each is read as MFM and, where that finds no readable sector, by the other
// codecs in turn (their loop at each one's own rate on the first part of
// the revolution, for flux), the first to read at least two sectors
// becoming the disk's. Only the first few
// sides are tried so; past them a disk still unknown is read as MFM.
class TrackDisk {
 public:
  // One side's bit cells as an image stores them, one a cell at the rate
  // the track was written; false when the disk would pass kMaxDecoded.
  bool cells(const std::vector<uint8_t>& cells, unsigned cyl, unsigned head);
  // One revolution of flux of a side (see flux_to_cells, pll.h).
  bool flux(const uint32_t* flux, size_t n, double ticks, unsigned cyl, unsigned head);
  void count(unsigned cyl, unsigned head, unsigned& known, unsigned& readable) const {
    map_.count(cyl, head, known, readable);
  }
  // The sectors a track at this cylinder should hold, where the disk's
  // codec knows it; else 0.
  unsigned sectors_on(unsigned cyl) const { return codec_ && codec_->sectors ? codec_->sectors(cyl) : 0; }
  const Codec* codec() const { return codec_; }
  Result build(Raw& out) const;

 private:
  // The track side as the codec reads it: the cells given, or the flux
  // through the loop at the codec's rate.
  struct Side {
    const std::vector<uint8_t>* cells;
    const uint32_t* flux;
    size_t n;
    double ticks;
  };
  bool read(const Side& side, unsigned cyl, unsigned head);
  // (A part of a revolution says what the whole lasted, turn.)
  const std::vector<uint8_t>& cells_for(const Codec& c, const Side& side, unsigned cyl, double turn = 0);

  const Codec* codec_ = nullptr;  // once chosen
  unsigned tried_ = 0;            // sides read by every codec
  SectorMap map_;
  std::vector<uint8_t> cells_, joined_;
  // The end of the last revolution read, and its side's place.
  std::vector<uint8_t> tail_;
  unsigned tail_cyl_ = ~0u, tail_head_ = ~0u;
};

}  // namespace dos::image
