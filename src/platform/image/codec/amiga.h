// Amiga MFM bit cells, as the Amiga writes a whole track at once, decoded
// into its sectors: 11 of 512 bytes on a double-density disk, 22 on a
// high-density one, numbered from 0.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/image/sector_map.h"

namespace dos::image {

// Every sector of one side of one track into map, under (cyl, head): each
// counts only when its header checksum holds, and is readable only when its
// data checksum does too. False when the map would pass kMaxDecoded.
bool read_amiga_track(const std::vector<uint8_t>& cells, unsigned cyl, unsigned head, SectorMap& map);

}  // namespace dos::image
