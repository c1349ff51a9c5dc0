// CP/M disks: CP/M 2.2, CP/M 3 and MP/M directories on the floppies of
// many machines, each laid out by one of the disk definitions the probe
// knows (compiled in, named as cpmtools' diskdefs name them).
#pragma once
#include <memory>

#include "platform/drive/volume.h"

namespace dos {

// The probe: a read-only volume over the CP/M directory on the medium.
// Each definition whose geometry the disk has is tried, and of those whose
// directory holds up, the one the file's name calls for (".po", ".do"),
// then the best fit of geometry, then the one that finds the most files.
// With a definition chosen, only it is tried, whatever the disk's size,
// and a directory entry that does not hold up is passed over.
std::unique_ptr<Volume> probe_cpm(Medium& m);

// Chooses the disk definition of that name ("kpii", "cpcdata") for every
// later probe; null goes back to trying each. False, and the choice left
// as it was, for a name the table does not hold.
bool choose_cpm_format(const char* name);

}  // namespace dos
