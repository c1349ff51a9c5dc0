// FAT drives over disk image files, block devices and disks held in memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/image/disk_image.h"
#include "platform/drive/drive.h"

namespace dos {

// A read-only drive over a FAT disk image or block device; an archival image
// or a container is decoded first. Null when it holds no FAT volume that can
// be read, and then *why (when given) says why: the system's reason, "the
// disk would be larger than 256 MiB", or "not a FAT disk".
std::unique_ptr<Drive> open_fat_image(const char* path, std::string* why = nullptr);

// A read-only drive over the n bytes at data, which must outlive it; null
// when they hold no FAT volume that can be read.
std::unique_ptr<Drive> open_fat_memory(const uint8_t* data, size_t n);

// A read-only drive over a decoded disk, which it keeps; its holes read as
// read errors. Null when it holds no FAT volume that can be read.
std::unique_ptr<Drive> open_fat_disk(image::Raw disk);

// The disk an image file or block device holds, as the drives read it: an
// archival image or a container decoded (with its holes and missing
// sectors), a raw image or a device as its bytes are. False when it holds
// none, with *why set when the image gave a reason of its own.
bool read_disk(const char* path, image::Raw& out, std::string* why);

// True when a FAT volume can be found in a raw disk: the test by which the
// recogniser chooses among a container's members.
bool holds_fat_volume(const image::Raw& disk);

}  // namespace dos
