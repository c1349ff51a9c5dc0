// Host modification times as DOS packs them.
#pragma once
#include <cstdint>
#include <ctime>

namespace dos {

// Packs a host time, in local time, into the DOS time and date words.
// DOS dates run from 1980 to 2107: earlier times become 1980-01-01 00:00:00,
// later ones 2107-12-31 23:59:58. It remembers, in state of its own shared
// by all callers, the zone's offsets over the stretches of time it has
// converted and the last day's calendar date, so that a directory of files
// from the same weeks costs one localtime call; one thread only.
void pack_host_time(time_t t, uint16_t& ftime, uint16_t& fdate);
// Forgets what pack_host_time remembers of the zone, so that the next time
// is converted through the zone's rules as they are now.
void forget_host_zone();

}  // namespace dos
