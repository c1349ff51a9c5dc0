// 86Box floppy surface images (".86f", "86BF"), version 2: each side of
// each track as its bit cells, decoded in memory into the sector image
// they record, whatever their encoding (track_codec.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/image/disk_image.h"

namespace dos::image {

// not_mine unless the bytes open with "86BF"; unread for another major
// version, a zoned disk or bytes stored in reverse; damaged when a track it
// reads (a double-stepped disk's second copies are not read) lies outside
// the file, its cells included.
Result decode_86f(const uint8_t* data, size_t n, Raw& out);

}  // namespace dos::image
