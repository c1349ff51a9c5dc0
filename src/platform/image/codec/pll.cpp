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

void flux_to_cells(const uint32_t* flux, size_t n, double ticks, std::vector<uint8_t>& cells, double per_revolution) {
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
  const double lo = nominal * (1 - kRange), hi = nominal * (1 + kRange);
  double period = nominal, carry = 0;
  // Room for every cell the intervals can give, a period being at least lo;
  // it starts all 0, so only the transitions are written.
  cells.resize(size_t(std::min<double>(double(kMaxTrackCells), total / lo + double(n) + 2)));
  const size_t room = cells.size();
  size_t got = 0;
  for (size_t i = 0; i < n && got < room; i++) {
    double t = flux[i] + carry;
    // Rounded to whole periods: MFM's intervals are 2 to 4 (GCR's 1 to 3,
    // FM's 1 or 2), so counting up is quicker than dividing.
    unsigned c = 1;
    double edge = 1.5 * period;
    while (t >= edge && c < kShort) c++, edge += period;
    double k = t >= edge ? std::floor(t / period + 0.5) : c;
    double err = t - k * period;
    carry = kPhaseKept * err;
    period = std::clamp(period + kFollow * err * (k < kShort ? kInverse[c] : 1 / k), lo, hi);
    got += size_t(std::min<double>({k - 1, kMostZeros, double(room - got - 1)}));
    cells[got++] = 1;
  }
  cells.resize(got);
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
