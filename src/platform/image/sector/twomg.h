// Apple II disk images with a "2IMG" header (".2mg", ".2img"): a 5¼" disk
// in DOS 3.3's order of sectors or any disk in ProDOS's order of blocks,
// as the header names it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/image/disk_image.h"

namespace dos::image {

// not_mine unless the bytes begin with "2IMG"; unread for a disk kept as
// nibbles, or in an order the header does not name; damaged when the
// header is cut short or its data lie outside the file or are no whole
// tracks (DOS order) or blocks (ProDOS order). The disk keeps its order,
// and its shape says which: 16 sectors of 256 bytes a track, numbered
// from 0, for DOS 3.3's order; 512-byte blocks, eight a track where they
// make whole tracks, for ProDOS's.
Result decode_twomg(const uint8_t* data, size_t n, Raw& out);

}  // namespace dos::image
