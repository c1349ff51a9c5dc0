// TransCopy images (".tc", 0x5A 0xA5): each side of each track as the bit
// cells the copier read, decoded in memory into the sector image their
// tracks record, whatever their encoding (track_codec.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/image/disk_image.h"

namespace dos::image {

// not_mine unless the bytes open with 0x5A 0xA5 and a header that holds
// together (cylinders, sides, track table); unread when no track is of a
// type read (MFM, FM, GCR, Amiga MFM), damaged when such a track lies
// outside the file. Every ID and data checksum is checked.
Result decode_transcopy(const uint8_t* data, size_t n, Raw& out);

}  // namespace dos::image
