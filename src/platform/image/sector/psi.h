// PCE sector images (".psi", "PSI "): each sector with its ID, flags and
// data, decoded in memory into the raw disk they record.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/image/disk_image.h"

namespace dos::image {

// not_mine unless the bytes open with a "PSI " chunk; unread for a format
// version other than 0. A sector flagged with a CRC error or a missing
// data mark, or whose chunks fail their CRC, is a hole.
Result decode_psi(const uint8_t* data, size_t n, Raw& out);

}  // namespace dos::image
