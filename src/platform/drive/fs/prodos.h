// ProDOS disks: the file system's probe.
#pragma once
#include <memory>

#include "platform/drive/volume.h"

namespace dos {

// A read-only volume over the ProDOS volume on the medium's bytes: a 5¼"
// image in either order of sectors (the one whose volume directory holds
// up, else the one the path's extension names), any other in ProDOS's
// order of blocks (800K 3½" disks, hard disks), or a decoded disk in the
// order its shape names.
std::unique_ptr<Volume> probe_prodos(Medium& m);

}  // namespace dos
