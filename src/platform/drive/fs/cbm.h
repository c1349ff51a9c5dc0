// Commodore DOS disks: the 1541's (35 tracks, or 40), the 1571's (both
// sides) and the 1581's, as D64, D71 and D81 images hold them, with or
// without the error bytes some copiers append. One directory, no dates.
#pragma once
#include <memory>

#include "platform/drive/volume.h"

namespace dos {

// The probe: a read-only volume over a Commodore disk, known by the size of
// its image and by its BAM; the image's name plays no part.
std::unique_ptr<Volume> probe_cbm(Medium& m);

}  // namespace dos
