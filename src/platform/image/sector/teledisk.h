// TeleDisk images ("TD", and "td" with advanced compression) decoded in
// memory into the raw disk they record.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/image/disk_image.h"

namespace dos::image {

// not_mine unless the bytes open with a TeleDisk header whose CRC holds.
// Sectors the image lacks, records without data or read with a CRC error
// are holes; a stream that breaks off ends the disk there.
Result decode_teledisk(const uint8_t* data, size_t n, Raw& out);

// TeleDisk's CRC-16 of n bytes (polynomial A097, preset 0, most significant
// bit first), as its headers carry it.
uint16_t teledisk_crc(const uint8_t* p, size_t n);

}  // namespace dos::image
