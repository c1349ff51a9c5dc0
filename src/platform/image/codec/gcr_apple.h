// Apple II GCR bit cells (the 5¼" disk's 16 sectors a track, 6-and-2)
// decoded into the sectors of a track, each under its place in DOS 3.3's
// order, so that the disk lays out as a ".do" image.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/image/sector_map.h"

namespace dos::image {

// Every sector of one side of one track into map, under (cyl, head) and
// DOS 3.3's number for it: each counts only when its address field's
// checksum holds, and is readable only when its data field's does too.
// False when the map would pass kMaxDecoded.
bool read_apple_track(const std::vector<uint8_t>& cells, unsigned cyl, unsigned head, SectorMap& map);

}  // namespace dos::image
