// What the command line needs of the host: its output opened as a stream,
// and a named disk put in a drive, or why it cannot be.
#pragma once
#include <string>
#include <vector>

#include "dos/stdio.h"
#include "platform/drive/disk_file.h"  // read_disk, the disk --raw writes

namespace dos {

// Opens the command line's output, a host path ("-": the standard output),
// as a text-mode stream like fopen's, before any disk is read:
//   - "-", a character device, a fifo or a socket (also through a link, such
//     as /dev/stdout or /dev/fd/N) is written directly; a fifo nobody reads
//     fails at once;
//   - a regular file, or a new one, is made safely (create_host_file): put
//     in place only by an fclose after the run's last sleeve, while
//     fdiscard leaves the old file, or no file, as it was;
//   - refused, with *status 2: a block device, one of `disks` (the same
//     file, by device and inode), a file the drives open as a disk;
//   - refused, with *status 1: a symbolic link to anything but the above, a
//     directory, a read-only file, a place that cannot be written.
// Null on a refusal, with *why the message's text after "floppyjacket: "
// (the path and the reason) and errno set.
FILE* open_output(const char* path, const std::vector<const char*>& disks, std::string* why, int* status);
// open_output without disks to keep.
FILE* fopen_host(const char* path);
// A host name as a line may show it: as it is, unless it holds a control
// byte; then quoted as $'...' with those bytes escaped, as ls does, so
// that it cannot forge a line.
std::string quoted_name(const std::string& name);
bool stdout_is_terminal();

// True when the path names a host directory; a block device.
bool is_host_directory(const char* path);
bool is_block_device(const char* path);

// Puts the disk a path names (a directory, an image, a device) in the drive,
// opened the way FLOPPYJACKET_<letter> is; false when it holds no disk, and
// then *why says why.
bool mount_named(int drive, const char* path, NoDisk* why);
// Puts a disk read whole (read_disk) in the drive, to be walked from
// memory; false when no file system is known on it, and then *why says so.
bool mount_read(int drive, image::Raw disk, NoDisk* why);
// The last component of a path, whatever the path's spelling ("." or "dir/"
// give the directory's own name); empty for the root.
std::string host_base_name(const char* path);

}  // namespace dos
