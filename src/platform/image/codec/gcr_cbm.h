// Commodore GCR bit cells, as the 1541 and 1571 write them, decoded into
// the sectors of a track: 21, 19, 18 or 17 of 256 bytes by the track's
// speed zone, numbered from 0.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/image/sector_map.h"

namespace dos::image {

// The sectors a 1541 track holds, tracks numbered from 1 (the 1571's second
// side, 36 to 70, repeats the first's zones).
unsigned cbm_sectors(unsigned track);

// Every sector of one side of one track into map, under (cyl, head): each
// counts only when its header's checksum holds and its number is on the
// track, and is readable only when its data block's checksum holds too.
// False when the map would pass kMaxDecoded.
bool read_cbm_track(const std::vector<uint8_t>& cells, unsigned cyl, unsigned head, SectorMap& map);

}  // namespace dos::image
