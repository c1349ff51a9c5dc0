// Flux readings turned into bit cells by a software phase-locked loop, and
// the cells into sectors by the disk's codec (track_codec.h): the reader of
// every flux format (SCP, KryoFlux streams, MFI) hands it each track's
// revolutions in turn.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/image/codec/bit_cells.h"
#include "platform/image/codec/track_codec.h"

namespace dos::image {

// The bit cells (one a byte, 0 or 1; no more than kMaxTrackCells) of one
// revolution of n flux intervals, in ticks of any clock, that lasted
// `ticks` (0 when unknown: their sum).
// The cell's nominal length is the revolution's over per_revolution, the
// cells it held as written; without one (0), the one of MFM's usual rates
// that fits the intervals best: 250 or 500 kbit/s at 300 or 360 rpm. The
// loop then follows the drive's speed within 15 per cent of it.
// A long revolution is read in parts at once (see pll.cpp), giving the
// very cells of reading it interval after interval.
void flux_to_cells(const uint32_t* flux, size_t n, double ticks, std::vector<uint8_t>& cells,
                   double per_revolution = 0);
// The same read interval after interval, as flux_to_cells reads a short
// revolution, for a check of the parts.
void flux_to_cells_in_turn(const uint32_t* flux, size_t n, double ticks, std::vector<uint8_t>& cells,
                           double per_revolution = 0);

// The sum of n flux intervals as a double, exactly as adding them one by
// one to a double from 0 gives it.
double sum_of(const uint32_t* flux, size_t n);

// The sectors of a disk read from its flux, track side by track side, each
// side's revolutions in the order the drive read them: each sector comes
// from the first revolution in which its checksums hold.
class FluxDisk {
 public:
  // The next track side; its revolutions follow.
  void begin(unsigned cyl, unsigned head);
  // One revolution of the side begun; false when the disk would pass
  // kMaxDecoded.
  bool revolution(const uint32_t* flux, size_t n, double ticks);
  // False once the side holds every sector it should (each ID it has read
  // with good data, and as many as its zone has, or else as the best side
  // before it): further revolutions would add nothing.
  bool wants_more() const;
  Result build(Raw& out) const { return disk_.build(out); }

 private:
  TrackDisk disk_;
  unsigned cyl_ = 0, head_ = 0, revs_ = 0, best_ = 0;
};

}  // namespace dos::image
