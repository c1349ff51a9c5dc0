// Amstrad CPC and Spectrum +3 disk images (".dsk"): the CPCEMU format
// ("MV - CPC") and the extended one ("EXTENDED CPC DSK File"), each track
// with the IDs and FDC status bytes of its sectors, decoded in memory into
// the raw disk they record.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/image/disk_image.h"

namespace dos::image {

// not_mine unless the bytes open with either signature; damaged when the
// disk information block is cut short or gives no tracks or sides. A
// track cut short by the file's end ends the disk: the tracks before it
// are the disk. A sector whose status bytes tell a read error, or which
// the image holds no whole data for, is a hole.
Result decode_dsk(const uint8_t* data, size_t n, Raw& out);

}  // namespace dos::image
