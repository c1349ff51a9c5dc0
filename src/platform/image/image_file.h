// Disk image files recognised by their content, never by their names: the
// archival formats and the containers, whose member is recognised in turn.
// Anything else is taken for a raw image.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/image/disk_image.h"

namespace dos::image {

// Enough of a file's beginning for looks_decodable and unread_format: a
// DiskCopy header whole.
constexpr size_t kSignatureBytes = 0x54;

// True when a file beginning with these bytes is an archival image or a
// container, to be read whole and decoded; false for a raw image. A format
// known by its header's sizes needs the file's (0: n is the whole file).
bool looks_decodable(const uint8_t* head, size_t n, uint64_t file_size = 0);

// A file beginning with these bytes in a format that is recognised but not
// read, named with its article ("an IPF image"); null for any other.
const char* unread_format(const uint8_t* head, size_t n);

// The archival format these bytes are in, named with its article ("an 86F
// image"), for a decoder's Result::unread; null when they are in none.
const char* format_name(const uint8_t* head, size_t n, uint64_t file_size = 0);

// Decodes an archival image or a container into the raw disk it holds;
// not_mine when the bytes are neither (a raw image, or no disk at all).
// A zip or 7z archive of KryoFlux streams gives the disk they record; any
// other gives its one member, or, of several, the first in
// name order that is an archival image or that holds_disk accepts (the
// drives pass a test for a file system; without one, no raw member of
// several is taken).
using DiskTest = bool (*)(const Raw& disk);
Result decode_image(const uint8_t* data, size_t n, Raw& out, DiskTest holds_disk = nullptr);

// Decodes an image that is read a part at a time where it lies, rather
// than whole in memory, as decode_image would decode it: an SCP file (of
// `size` bytes, beginning with head), whose revolutions after a track's
// first good one are not read. not_mine for any other, to be read whole for
// decode_image.
Result decode_in_place(const uint8_t* head, size_t n, uint64_t size, const ReadAt& read, Raw& out);

}  // namespace dos::image
