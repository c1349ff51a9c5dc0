// The table of codecs, and the choice of a disk's.
#include "platform/image/codec/track_codec.h"

#include "platform/image/codec/mfm.h"
#include "platform/image/codec/pll.h"

namespace dos::image {
namespace {

// Track sides (or revolutions of them) read by every codec before an
// unknown disk is taken for MFM: a disk's first tracks may be unformatted
// or damaged, but not many.
constexpr unsigned kTriedSides = 8;
// Readable sectors a codec other than MFM must find on a side to be the
// disk's: one could be chance on a track of another encoding.
constexpr unsigned kChosenAt = 2;

Result build_rectangle(const SectorMap& map, Raw& out) { return map.build(out); }

}  // namespace

const Codec kCodecs[] = {
    {"MFM", read_mfm_track, nullptr, nullptr, build_rectangle},
};
const size_t kCodecCount = sizeof kCodecs / sizeof *kCodecs;

const std::vector<uint8_t>& TrackDisk::cells_for(const Codec& c, const Side& side, unsigned cyl) {
  if (side.cells) return *side.cells;
  flux_to_cells(side.flux, side.n, side.ticks, cells_, c.per_revolution ? c.per_revolution(cyl) : 0);
  return cells_;
}

bool TrackDisk::read(const Side& side, unsigned cyl, unsigned head) {
  if (codec_) return codec_->read(cells_for(*codec_, side, cyl), cyl, head, map_);
  const Codec& mfm = kCodecs[0];
  if (!mfm.read(cells_for(mfm, side, cyl), cyl, head, map_)) return false;
  unsigned known, readable;
  map_.count(cyl, head, known, readable);
  if (readable > 0) {
    codec_ = &mfm;
    return true;
  }
  if (tried_ >= kTriedSides) return true;
  tried_++;
  for (size_t i = 1; i < kCodecCount; i++) {
    SectorMap trial;
    if (!kCodecs[i].read(cells_for(kCodecs[i], side, cyl), cyl, head, trial)) return false;
    trial.count(cyl, head, known, readable);
    if (readable >= kChosenAt) {
      // What MFM made of the sides before (IDs without data at most) is
      // no part of this disk.
      codec_ = &kCodecs[i];
      map_ = std::move(trial);
      return true;
    }
  }
  return true;
}

bool TrackDisk::cells(const std::vector<uint8_t>& cells, unsigned cyl, unsigned head) {
  return read(Side{&cells, nullptr, 0, 0}, cyl, head);
}

bool TrackDisk::flux(const uint32_t* flux, size_t n, double ticks, unsigned cyl, unsigned head) {
  return read(Side{nullptr, flux, n, ticks}, cyl, head);
}

Result TrackDisk::build(Raw& out) const { return codec_ ? codec_->build(map_, out) : map_.build(out); }

}  // namespace dos::image
