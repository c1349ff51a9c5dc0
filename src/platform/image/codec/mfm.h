// MFM bit cells, as an HFE file or a flux reading gives them, decoded into
// the sectors of a track.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/image/sector_map.h"

namespace dos::image {

// CRC-16-CCITT (polynomial 0x1021, most significant bit first) of n bytes,
// going on from crc; the MFM fields are checked with it from 0xFFFF.
uint16_t crc_ccitt(uint16_t crc, const uint8_t* p, size_t n);

// Every sector of one side of one track into map, under (cyl, head): cells
// holds the track's bit cells, one a byte (0 or 1), in the order they pass
// the head, read round and round as the disk turns. An ID and a data field
// each count only when their CRCs hold; an ID whose data is missing or bad
// is recorded as unreadable. False when the map would pass kMaxDecoded.
bool read_mfm_track(const std::vector<uint8_t>& cells, unsigned cyl, unsigned head, SectorMap& map);

}  // namespace dos::image
