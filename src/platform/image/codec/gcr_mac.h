// Macintosh GCR bit cells (the 400K and 800K 3½" disks: five speed zones
// of 12 down to 8 sectors of 512 bytes, numbered from 0) decoded into the
// sectors of a track; the 12 tag bytes before each sector's data are left
// out, as DiskCopy 4.2's block order keeps them apart.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/image/sector_map.h"

namespace dos::image {

// The sectors a track of this cylinder holds: 12 on the 16 outermost, one
// fewer each 16 cylinders in.
unsigned mac_sectors(unsigned cyl);

// Every sector of one side of one track into map, under (cyl, head): each
// counts only when its header's checksum holds, and is readable only when
// its data field's three checksums do too. False when the map would pass
// kMaxDecoded.
bool read_mac_track(const std::vector<uint8_t>& cells, unsigned cyl, unsigned head, SectorMap& map);

}  // namespace dos::image
