// AmigaDOS floppies: the old and the fast file system, with their
// international, directory-cache and long-name variants.
#pragma once
#include <memory>

#include "platform/drive/volume.h"

namespace dos {

// The probe: a read-only volume over an Amiga disk, known by the "DOS"
// of its boot block and a sound root block in the middle of the disk.
std::unique_ptr<Volume> probe_amiga(Medium& m);

}  // namespace dos
