// The Macintosh File System of the first Macs' 400K disks: one flat
// directory of files, each with its data and resource forks.
#pragma once
#include <memory>

#include "platform/drive/volume.h"

namespace dos {

// A read-only volume over the MFS volume on the medium's bytes: a master
// directory block with the signature 0xD2D7 at block 2 whose directory
// lies on the disk.
std::unique_ptr<Volume> probe_mfs(Medium& m);

}  // namespace dos
