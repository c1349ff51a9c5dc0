// HxC MFM track images ("HXCMFM"): a header, a table of tracks, and each
// side of each track as its bit cells, decoded in memory into the sector
// image they record, whatever their encoding (track_codec.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/image/disk_image.h"

namespace dos::image {

// not_mine unless the bytes open with "HXCMFM"; damaged when the header or
// the table points outside the file. Every ID and data CRC is checked.
Result decode_hxc_mfm(const uint8_t* data, size_t n, Raw& out);

}  // namespace dos::image
