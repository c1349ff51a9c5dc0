// The Hierarchical File System of the Macintosh's 800K and 1.44M disks:
// folders and files in one catalog B-tree.
#pragma once
#include <memory>

#include "platform/drive/volume.h"

namespace dos {

// A read-only volume over the HFS volume on the medium's bytes: a master
// directory block with the signature "BD" at block 2 that lays out
// allocation blocks and a catalog.
std::unique_ptr<Volume> probe_hfs(Medium& m);

}  // namespace dos
