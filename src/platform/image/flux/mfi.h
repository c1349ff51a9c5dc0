// MAME floppy images (MFI, and the older MESS ones) decoded in memory into
// the sector image their tracks record, whatever their encoding
// (track_codec.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/image/disk_image.h"

namespace dos::image {

// not_mine unless the bytes open with "MAMEFLOPPYIMAGE" or "MESSFLOPPYIMAGE".
// Reads whole tracks (of half- and quarter-track images, the whole ones)
// of up to 84 cylinders and 2 heads; damaged past those, or when a track's
// data lies outside the file. A track that fails to inflate or holds more
// than 4 MiB is a hole.
Result decode_mfi(const uint8_t* data, size_t n, Raw& out);

}  // namespace dos::image
