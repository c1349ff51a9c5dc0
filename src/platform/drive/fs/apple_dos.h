// Apple DOS 3.3 disks: the file system's probe.
#pragma once
#include <memory>

#include "platform/drive/volume.h"

namespace dos {

// A read-only volume over the DOS 3.3 disk on the medium's bytes: 5¼"
// images of 18 to 50 whole tracks of 16 sectors, in DOS 3.3's order of
// sectors or ProDOS's (the one whose catalog holds together, else the one
// the path's extension names), or a decoded disk in the order its shape
// names.
std::unique_ptr<Volume> probe_apple_dos(Medium& m);

}  // namespace dos
