// What the command line needs of the host: its output opened as a stream,
// a named disk put in a drive, and why a disk cannot be.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/stdio.h"

namespace dos {

// Opens a host file for writing, created or emptied ("-": the standard
// output), as a text-mode stream like fopen's. Null, with errno set, when it
// cannot be opened.
FILE* fopen_host(const char* path);
bool stdout_is_terminal();

// True when the path names a host directory.
bool is_host_directory(const char* path);
// Writes n bytes as the file at path ("-": the standard output). A file is
// written beside it and put in its place only when every byte is on disk,
// so a failed write leaves the old file whole. False, with errno set, when
// the bytes could not all be written.
bool write_host_file(const char* path, const uint8_t* data, size_t n);

// Puts the disk a path names (a directory, an image, a device) in the drive,
// opened the way FLOPPYJACKET_<letter> is; false when it holds no disk.
bool mount_named(int drive, const char* path);
// Why the path holds no disk: the system's reason, or "not a FAT disk".
std::string why_no_disk(const char* path);
// The last component of a path, whatever the path's spelling ("." or "dir/"
// give the directory's own name); empty for the root.
std::string host_base_name(const char* path);

}  // namespace dos
