// SuperCard Pro flux images (as Greaseweazle also writes them) decoded into
// the sector image their tracks record, whatever their encoding
// (track_codec.h), from memory or where the file lies.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/image/disk_image.h"

namespace dos::image {

// not_mine unless the bytes open with "SCP". Reads 16-bit flux of up to 168
// track sides and up to 5 revolutions of each (more are left unread);
// unread for flux of another width; damaged when the header names no
// revolution or a track range it cannot hold, or when a track side or a
// revolution's flux that it reads lies outside the file. A track side whose
// header is not its own is a hole.
Result decode_scp(const uint8_t* data, size_t n, Raw& out);

// The same of a file of `size` bytes read where it lies, its header and each
// revolution as the loop takes it: a revolution after a track's first good
// one is never read. damaged, too, when a read fails.
Result decode_scp_at(uint64_t size, const ReadAt& read, Raw& out);

}  // namespace dos::image
