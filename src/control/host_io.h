// What the command line needs of the host: its output opened as a stream,
// and a named disk put in a drive, or why it cannot be.
#pragma once
#include <string>

#include "platform/stdio.h"

namespace dos {

// Opens a host file for writing, created or emptied ("-": the standard
// output), as a text-mode stream like fopen's. Null, with errno set, when it
// cannot be opened.
FILE* fopen_host(const char* path);
bool stdout_is_terminal();

// Puts the disk a path names (a directory, an image, a device) in the drive,
// opened the way FLOPPYJACKET_<letter> is; false when it holds no disk, and
// then *why says why (the system's reason, or "not a FAT disk").
bool mount_named(int drive, const char* path, std::string* why);
// The last component of a path, whatever the path's spelling ("." or "dir/"
// give the directory's own name); empty for the root.
std::string host_base_name(const char* path);

}  // namespace dos
