// PC-98 and FM-7 disk images (".d88", ".d77"): each track's sectors with
// their IDs and status, decoded in memory into the raw disk they record.
// The format has no signature: its header is known by its sizes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/image/disk_image.h"

namespace dos::image {

// True when a file of file_size bytes beginning with these n bytes has a
// D88 header: the disk's size it gives is the file's, its media type is
// one the format has, and its first track follows the header.
bool looks_d88(const uint8_t* head, size_t n, uint64_t file_size);

// not_mine unless looks_d88; damaged when a track's sectors run past the
// file. A sector whose status is not normal is a hole.
Result decode_d88(const uint8_t* data, size_t n, Raw& out);

}  // namespace dos::image
