// --raw: a disk written out as the raw image the drive reads from it.
#pragma once
#include <string>

#include "dos/host_io.h"

struct Options;

// Writes the one disk of o.disks to o.raw; returns the exit status: 0 when
// every sector was there, 1 when one was missing (written as zeros and
// named on standard error) or the disk or the file failed, 2 for a host
// directory.
int raw_export(const Options& o);

// One disk read whole, written to file (as --raw writes it), the sectors it
// lacks named on standard error after `shown`: the exit status as above.
int export_raw(const Options& o, const char* file, const std::string& shown, const dos::image::Raw& raw);
