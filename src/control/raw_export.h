// --raw: a disk written out as the raw image the drive reads from it.
#pragma once

struct Options;

// Writes the one disk of o.disks to o.raw; returns the exit status: 0 when
// every sector was there, 1 when one was missing (written as zeros and
// named on standard error) or the disk or the file failed, 2 for a host
// directory.
int raw_export(const Options& o);
