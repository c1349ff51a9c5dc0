// HxC Floppy Emulator images (HFE version 1, and version 3) decoded in
// memory into the sector image their bit cells record, whatever their
// encoding (track_codec.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/image/disk_image.h"

namespace dos::image {

// not_mine unless the bytes open with an HFE signature; damaged when the
// track table or a track lies outside the file. Every sector ID and data
// checksum is checked: a sector whose ID is lost, whose data is missing or
// fails its check is a hole.
Result decode_hfe(const uint8_t* data, size_t n, Raw& out);

}  // namespace dos::image
