// Apple DiskCopy 4.2 images: an 84-byte header (the disk's name, the sizes
// and checksums of its data and tags, its format) and the disk's 512-byte
// blocks in order, then their tags. The format has no signature: its
// header is known by its sizes and its private word.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/image/disk_image.h"

namespace dos::image {

// True when a file of file_size bytes beginning with these n bytes has a
// DiskCopy 4.2 header: a name of at most 63 bytes, whole blocks of data,
// no tags or 12 bytes a block, the header, data and tags making up the
// file, and the private word 0x0100.
bool looks_diskcopy(const uint8_t* head, size_t n, uint64_t file_size);

// not_mine unless looks_diskcopy. The blocks are the disk, numbered from 0,
// and the tags are left out. The data checksum is not looked at: a sum
// that does not hold says that some block changed since DiskCopy read the
// disk (an emulator writes into the image and leaves the sum as it was),
// not which, and the file system on the disk checks what it reads; the
// disk is read as it is.
Result decode_diskcopy(const uint8_t* data, size_t n, Raw& out);

}  // namespace dos::image
