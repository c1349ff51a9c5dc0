// The phase-locked loop: each flux interval is rounded to a whole number of
// cells of the loop's period, one cell with a transition and the rest
// without; what is left over moves the loop's phase part of the way and its
// period a little, so that it follows a drive that runs fast or slow.
#include "platform/image/codec/pll.h"

#include <algorithm>
#include <cmath>


namespace dos::image {
namespace {

// Cells a revolution holds at each of the usual rates: 250 kbit/s at
// 300 rpm (or 300 kbit/s at 360), 250 at 360, 500 at 300, 500 at 360.
constexpr double kCellsPerRevolution[] = {100000, 83333.3, 200000, 166666.7};

constexpr double kPhaseKept = 0.35;  // of an interval's error, carried into the next
constexpr double kFollow = 0.05;     // of the error per cell, added to the period
constexpr double kRange = 0.15;      // the period stays this close to its nominal length
// No interval gives more cells without a transition than this: MFM has at
// most 3 (GCR 2, FM 1), and a longer stretch without flux is unformatted,
// however long.
constexpr double kMostZeros = 63;

// 1/k for the short intervals, which are nearly all of them: no division
// in the loop's chain of dependencies.
constexpr unsigned kShort = 8;
constexpr double kInverse[kShort] = {0, 1, 1 / 2.0, 1 / 3.0, 1 / 4.0, 1 / 5.0, 1 / 6.0, 1 / 7.0};

// How many of the first intervals fall near 2, 3 or 4 cells of `cell`,
// as MFM's do.
size_t fit(const uint32_t* flux, size_t n, double cell) {
  size_t good = 0;
  const double per = 1 / cell;
  for (size_t i = 0; i < n; i++) {
    double r = flux[i] * per, m = double(int64_t(std::min(r, 1e9) + 0.5));  // r >= 0: no call to floor
    good += m >= 2 && m <= 4 && std::fabs(r - m) < 0.25;
  }
  return good;
}

// The loop as it stands between two intervals, and its step over one: the
// interval rounded to whole periods, the cells it gives written (as many
// as room leaves), what is left over moving the phase and the period.
struct Loop {
  double lo, hi;  // the period's range
  double period, carry;
  size_t got;  // cells written

  // Rounded by counting up, which is quicker than dividing, as MFM's
  // intervals are 2 to 4 periods (GCR's 1 to 3, FM's 1 or 2): Flat, below
  // 4.5 periods, by comparing with each edge at once rather than in turn,
  // which no branch mispredicted holds up, but which is longer to wait for
  // (see in_parts). Either way each edge is the one before plus a period,
  // so both give the same.
  template <bool Flat>
  void step(uint32_t interval, uint8_t* cells, size_t room) {
    double t = interval + carry, p = period;
    unsigned c = 1;
    double edge = 1.5 * p;
    if (Flat) {
      double e2 = edge + p, e3 = e2 + p, e4 = e3 + p;
      // (t + 1, t being far below 2^53, is past t: nothing more to count.)
      if (t < e4) c += unsigned(t >= edge) + unsigned(t >= e2) + unsigned(t >= e3), edge = t + 1;
      else c = 5, edge = e4 + p;
    }
    while (t >= edge && c < kShort) c++, edge += p;
    double k = t >= edge ? std::floor(t / p + 0.5) : c;
    double err = t - k * p;
    carry = kPhaseKept * err;
    period = std::clamp(p + kFollow * err * (k < kShort ? kInverse[c] : 1 / k), lo, hi);
    got += size_t(std::min<double>({k - 1, kMostZeros, double(room - got - 1)}));
    cells[got++] = 1;
  }
};

// A long revolution is read in kParts parts at once, each from the loop's
// start, whose chains of dependent steps then overlap; then the loop read
// from the revolution's start goes on into each next part until it stands
// exactly as that part's did after the same interval (the loop forgets
// where it started within a few hundred), from where that part's cells
// are the very ones it would give. Where a part is not met within
// kWindow, or the cells would come near room (where they are cut), false:
// the revolution is read in turn.
constexpr size_t kParts = 4, kWindow = 4096;

bool in_parts(const uint32_t* flux, size_t n, const Loop& start, std::vector<uint8_t>& cells) {
  const size_t len = n / kParts, room = cells.size();
  // Each later part holds its first kWindow intervals, where it is met: a
  // revolution of GCR (some 26,000) is long enough.
  if (len < kWindow) return false;
  // Each later part's cells, all 0 between revolutions, and its loop after
  // each of its first kWindow intervals.
  static thread_local std::vector<uint8_t> part_cells[kParts];
  static thread_local std::vector<Loop> seen[kParts];
  Loop part[kParts];
  uint8_t* out[kParts];
  for (size_t s = 0; s < kParts; s++) {
    part[s] = start;
    if (s > 0 && part_cells[s].size() < room) part_cells[s].resize(room);
    if (s > 0) seen[s].resize(kWindow);
    out[s] = s > 0 ? part_cells[s].data() : cells.data();
  }
  // Past this many cells a step might be cut short by room.
  auto near_room = [room](size_t got) { return got + size_t(kMostZeros) + 1 > room; };
  bool whole = true;
  for (size_t i = 0; i < len && whole; i++) {
    for (size_t s = 0; s < kParts; s++) whole &= !near_room(part[s].got);
    if (!whole) break;
    for (size_t s = 0; s < kParts; s++) part[s].step<true>(flux[s * len + i], out[s], room);
    if (i < kWindow)
      for (size_t s = 1; s < kParts; s++) seen[s][i] = part[s];
  }
  Loop loop = part[0];
  for (size_t s = 1; s < kParts && whole; s++) {
    size_t from = s * len, to = s + 1 == kParts ? n : from + len, w = 0;
    for (whole = false; w < kWindow && !near_room(loop.got) && !whole; w++) {
      loop.step<false>(flux[from + w], cells.data(), room);
      whole = loop.period == seen[s][w].period && loop.carry == seen[s][w].carry;
    }
    // The last part to the revolution's end.
    for (size_t i = from + len; i < to && whole; i++) {
      whole = !near_room(part[s].got);
      if (whole) part[s].step<true>(flux[i], out[s], room);
    }
    size_t met = whole ? seen[s][w - 1].got : 0, more = part[s].got - met;
    if (!whole || near_room(loop.got + more)) {
      whole = false;
      break;
    }
    std::copy(out[s] + met, out[s] + part[s].got, cells.data() + loop.got);
    loop.period = part[s].period, loop.carry = part[s].carry, loop.got += more;
  }
  for (size_t s = 1; s < kParts; s++) std::fill(out[s], out[s] + part[s].got, 0);
  if (!whole) {
    std::fill(cells.begin(), cells.end(), 0);
    return false;
  }
  cells.resize(loop.got);
  return true;
}

}  // namespace

double sum_of(const uint32_t* flux, size_t n) {
  // In whole numbers, which the compiler adds many at a time: below 2^53
  // every partial sum is exact as a double too, so the total is the very
  // one of adding them as doubles in turn.
  uint64_t whole = 0;
  for (size_t i = 0; i < n; i++) whole += flux[i];
  if (whole < uint64_t(1) << 53) return double(whole);
  double total = 0;
  for (size_t i = 0; i < n; i++) total += flux[i];
  return total;
}

namespace {

void read_flux(const uint32_t* flux, size_t n, double ticks, std::vector<uint8_t>& cells, double per_revolution,
               bool parts) {
  cells.clear();
  if (n == 0) return;
  const double total = sum_of(flux, n);
  if (!(ticks > 0)) ticks = total;
  double nominal = per_revolution > 0 ? ticks / per_revolution : 0;
  size_t best = 0, sample = std::min<size_t>(n, 1024);
  for (double per : kCellsPerRevolution) {
    if (per_revolution > 0) break;
    size_t f = fit(flux, sample, ticks / per);
    if (f > best || nominal == 0) best = f, nominal = ticks / per;
  }
  if (!(nominal > 0)) return;
  const Loop start{nominal * (1 - kRange), nominal * (1 + kRange), nominal, 0, 0};
  // Room for every cell the intervals can give, a period being at least lo;
  // it starts all 0, so only the transitions are written.
  cells.resize(size_t(std::min<double>(double(kMaxTrackCells), total / start.lo + double(n) + 2)));
  const size_t room = cells.size();
  if (!parts || !in_parts(flux, n, start, cells)) {
    Loop loop = start;
    for (size_t i = 0; i < n && loop.got < room; i++) loop.step<false>(flux[i], cells.data(), room);
    cells.resize(loop.got);
  }
}

}  // namespace

void flux_to_cells(const uint32_t* flux, size_t n, double ticks, std::vector<uint8_t>& cells, double per_revolution) {
  read_flux(flux, n, ticks, cells, per_revolution, true);
}

void flux_to_cells_in_turn(const uint32_t* flux, size_t n, double ticks, std::vector<uint8_t>& cells,
                           double per_revolution) {
  read_flux(flux, n, ticks, cells, per_revolution, false);
}

void FluxDisk::begin(unsigned cyl, unsigned head) {
  unsigned known, readable;
  disk_.count(cyl_, head_, known, readable);
  best_ = std::max(best_, readable);
  cyl_ = cyl, head_ = head, revs_ = 0;
}

bool FluxDisk::revolution(const uint32_t* flux, size_t n, double ticks) {
  revs_++;
  return disk_.flux(flux, n, ticks, cyl_, head_);
}

bool FluxDisk::wants_more() const {
  unsigned want = disk_.sectors_on(cyl_);
  if (revs_ == 0 || (best_ == 0 && want == 0)) return true;
  unsigned known, readable;
  disk_.count(cyl_, head_, known, readable);
  return readable < known || readable < (want ? want : best_);
}

}  // namespace dos::image
