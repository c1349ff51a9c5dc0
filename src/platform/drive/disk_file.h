// What lies at a drive's host path, as a medium for the probes of the file
// systems: a host directory, or the bytes of a disk image or block device,
// an archival image or a container decoded first.
#pragma once
#include <sys/stat.h>

#include "platform/drive/drive.h"
#include "platform/image/disk_image.h"

namespace dos {

// The volume on what lies at path, which stat found as st, or refused with
// stat_error: the first file system of kFileSystems whose probe accepts
// it. Null when it holds none, with *why set.
std::unique_ptr<Volume> open_disk(const char* path, int stat_error, const struct stat& st, NoDisk* why);

// True when the file at path is a disk: an image in a format the recogniser
// knows (whatever it holds, damaged or not), or bytes a file system is found
// on. For the outputs, which never write over one.
bool is_disk_image(const char* path);

// The disk an image file or block device holds, as the drives read it: an
// archival image or a container decoded (with its holes and missing
// sectors), a raw image or a device as its bytes are. False when it holds
// none, with *why set. Given lies, a raw image file is not read but left
// where it lies: lies->fd is then open on it (the caller closes it) and
// lies->size its bytes, and out holds no bytes.
struct LyingImage {
  int fd = -1;
  uint64_t size = 0;
};
bool read_disk(const char* path, image::Raw& out, NoDisk* why, LyingImage* lies = nullptr);

}  // namespace dos
