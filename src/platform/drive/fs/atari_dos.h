// Atari 8-bit disks of DOS 2.0s, 2.5 and MyDOS: the file system's probe.
#pragma once
#include <memory>

#include "platform/drive/volume.h"

namespace dos {

// The probe: a read-only volume over the disk when its VTOC (sector 360)
// and directory (sectors 361-368) hold together. The disk is an ATR image
// decoded, another image of 128- or 256-byte sectors numbered from 1, or
// a raw (XFD) image of 720 or 1,040 single-density sectors or 720 or 1,440
// double-density ones, the first three stored as 128 bytes or as 256.
std::unique_ptr<Volume> probe_atari_dos(Medium& m);

}  // namespace dos
