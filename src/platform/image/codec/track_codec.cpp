// The table of codecs, and the choice of a disk's.
#include "platform/image/codec/track_codec.h"

#include <algorithm>

#include "platform/image/codec/amiga.h"
#include "platform/image/codec/fm.h"
#include "platform/image/codec/gcr_apple.h"
#include "platform/image/codec/gcr_cbm.h"
#include "platform/image/codec/gcr_mac.h"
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
// Per cent of a revolution's flux that a codec is tried on.
constexpr size_t kTriedPart = 40;
// Cells of a revolution's end read again before the next: more than the
// longest sector of any codec (an Amiga sector's 8,704).
constexpr size_t kJoined = 12000;

Result build_rectangle(const SectorMap& map, Raw& out) { return map.build(out); }

bool holds(const SectorMap& map, unsigned cyl, unsigned head) {
  unsigned known, readable;
  map.count(cyl, head, known, readable);
  return known > 0;
}

// Single density at 125 kbit/s and 300 rpm (5¼"), and at 250 kbit/s and
// 360 rpm (8"): cells of 4 and 2 µs.
double fm_5inch(unsigned) { return 50000; }
double fm_8inch(unsigned) { return 83333.3; }

// The Amiga's double and high density, 2 and 1 µs cells at 300 rpm: taken
// as they are, not fitted as MFM's, since a track of zeros fits both.
double amiga_dd(unsigned) { return 100000; }
double amiga_hd(unsigned) { return 200000; }

// The 1541's zones turn at 300 rpm with cells of 3.25, 3.5, 3.75 and 4 µs.
double cbm_cells(unsigned cyl) {
  unsigned spt = cbm_sectors(cyl + 1);
  return 200000 / (spt == 21 ? 3.25 : spt == 19 ? 3.5 : spt == 18 ? 3.75 : 4.0);
}
unsigned cbm_track_sectors(unsigned cyl) { return cbm_sectors(cyl + 1); }

// A D64 of 35 tracks, or 40 where tracks 36 to 40 hold sectors; a D71's
// two sides one after the other where side 1 does.
Result build_cbm(const SectorMap& map, Raw& out) {
  bool two = false, forty = false;
  for (unsigned c = 0; c < 35; c++) two |= holds(map, c, 1);
  for (unsigned c = 35; c < 40; c++) forty |= holds(map, c, 0);
  std::vector<SectorMap::Track> tracks;
  for (unsigned h = 0; h < (two ? 2u : 1u); h++)
    for (unsigned c = 0; c < (forty && !two ? 40u : 35u); c++) tracks.push_back({c, h, cbm_sectors(c + 1)});
  return map.build(tracks, 256, out);
}

// The Apple II's drive: cells of 4 µs at 300 rpm.
double apple_cells(unsigned) { return 50000; }
unsigned apple_sectors(unsigned) { return 16; }

// The Macintosh's drive turns each zone of 16 cylinders at its own speed,
// 394 rpm outermost to 590 innermost, with cells of 2 µs.
double mac_cells(unsigned cyl) {
  static const double kRpm[5] = {394, 429, 472, 525, 590};
  return 60e6 / kRpm[cyl < 80 ? cyl / 16 : 4] / 2;
}

// 80 cylinders of one side (400K) or two (800K), in DiskCopy's order.
Result build_mac(const SectorMap& map, Raw& out) {
  bool two = false;
  for (unsigned c = 0; c < 80; c++) two |= holds(map, c, 1);
  std::vector<SectorMap::Track> tracks;
  for (unsigned c = 0; c < 80; c++)
    for (unsigned h = 0; h < (two ? 2u : 1u); h++) tracks.push_back({c, h, mac_sectors(c)});
  return map.build(tracks, 512, out);
}

}  // namespace

// A codec of two rates has a row for each, tried in turn.
const Codec kCodecs[] = {
    {"MFM", read_mfm_track, nullptr, nullptr, build_rectangle},
    {"FM", read_fm_track, fm_5inch, nullptr, build_rectangle},
    {"FM", read_fm_track, fm_8inch, nullptr, build_rectangle},
    {"Amiga MFM", read_amiga_track, amiga_dd, nullptr, build_rectangle},
    {"Amiga MFM", read_amiga_track, amiga_hd, nullptr, build_rectangle},
    {"Commodore GCR", read_cbm_track, cbm_cells, cbm_track_sectors, build_cbm},
    {"Apple II GCR", read_apple_track, apple_cells, apple_sectors, build_rectangle},
    {"Macintosh GCR", read_mac_track, mac_cells, mac_sectors, build_mac},
};
const size_t kCodecCount = sizeof kCodecs / sizeof *kCodecs;

const std::vector<uint8_t>& TrackDisk::cells_for(const Codec& c, const Side& side, unsigned cyl, double turn) {
  if (side.cells) return *side.cells;
  // Part of a revolution keeps the whole one's cell.
  double per = c.per_revolution ? c.per_revolution(cyl) : 0;
  if (per > 0 && turn > 0 && side.ticks > 0) per *= side.ticks / turn;
  flux_to_cells(side.flux, side.n, side.ticks, cells_, per);
  if (&c == &kCodecs[0] || cells_.empty()) return cells_;
  // What the revolution lasted past its last transition is cells of 0, so
  // that its end meets its start as on the disk: a track other than a PC's
  // may be written from anywhere, a sector across the index.
  double sum = sum_of(side.flux, side.n);
  if (side.ticks > sum && sum > 0) {
    double pad = std::min((side.ticks - sum) * double(cells_.size()) / sum + 0.5, double(kJoined));
    cells_.resize(std::min(kMaxTrackCells, cells_.size() + size_t(pad)), 0);
  }
  return cells_;
}

bool TrackDisk::read(const Side& side, unsigned cyl, unsigned head) {
  if (codec_ == &kCodecs[0] || (codec_ && side.cells))
    return codec_->read(cells_for(*codec_, side, cyl), cyl, head, map_);
  if (codec_) {
    // A sector across the index that the turn's own ends do not give whole
    // (the loop seldom meets its start exactly): each revolution after the
    // first is read behind the end of the one before too.
    const std::vector<uint8_t>& now = cells_for(*codec_, side, cyl);
    bool same = tail_cyl_ == cyl && tail_head_ == head;
    joined_.clear();
    if (same) joined_.assign(tail_.begin(), tail_.begin() + ptrdiff_t(std::min(tail_.size(), kMaxTrackCells - now.size())));
    joined_.insert(joined_.end(), now.begin(), now.end());
    tail_.assign(now.end() - ptrdiff_t(std::min(now.size(), kJoined)), now.end());
    tail_cyl_ = cyl, tail_head_ = head;
    return codec_->read(same ? joined_ : now, cyl, head, map_);
  }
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
  // Flux is tried on the first part of the revolution, which holds two
  // sectors or more of every codec: the loop's cost is what a trial is.
  Side part = side;
  if (!side.cells) {
    part.n = side.n * kTriedPart / 100;
    part.ticks = sum_of(side.flux, part.n);
  }
  for (size_t i = 1; i < kCodecCount; i++) {
    if (side.cells && kCodecs[i].read == kCodecs[i - 1].read) continue;  // the same cells again
    const Codec& c = kCodecs[i];
    SectorMap trial;
    if (!c.read(cells_for(c, part, cyl, side.ticks), cyl, head, trial)) return false;
    trial.count(cyl, head, known, readable);
    if (readable >= kChosenAt) {
      // What MFM made of the sides before (IDs without data at most) is
      // no part of this disk.
      codec_ = &c;
      map_ = SectorMap{};
      return c.read(cells_for(c, side, cyl), cyl, head, map_);
    }
  }
  return true;
}

bool TrackDisk::cells(const std::vector<uint8_t>& cells, unsigned cyl, unsigned head) {
  return read(Side{&cells, nullptr, 0, 0}, cyl, head);
}

bool TrackDisk::flux(const uint32_t* flux, size_t n, double ticks, unsigned cyl, unsigned head) {
  // A revolution of unknown length lasted as long as its flux: a trial on
  // part of it needs the whole one's.
  if (!(ticks > 0)) ticks = sum_of(flux, n);
  return read(Side{nullptr, flux, n, ticks}, cyl, head);
}

Result TrackDisk::build(Raw& out) const { return codec_ ? codec_->build(map_, out) : map_.build(out); }

}  // namespace dos::image
