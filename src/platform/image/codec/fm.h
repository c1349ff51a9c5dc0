// FM (single density) bit cells decoded into the sectors of a track, as
// IBM's 3740 format lays them out: 8" disks of 26 sectors of 128 bytes, the
// BBC Micro's 5¼" disks of 10 of 256, and the other single-density disks.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/image/sector_map.h"

namespace dos::image {

// Every sector of one side of one track into map, under (cyl, head), as
// read_mfm_track (mfm.h) reads MFM's: each ID and data field counts only
// when its CRC holds. False when the map would pass kMaxDecoded.
bool read_fm_track(const std::vector<uint8_t>& cells, unsigned cyl, unsigned head, SectorMap& map);

}  // namespace dos::image
