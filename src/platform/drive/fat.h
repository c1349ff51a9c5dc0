// FAT volumes on disk images, block devices and disks held in memory: the
// file system's probe, and the volumes the tests and fuzzers open directly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/drive/volume.h"
#include "platform/image/disk_image.h"

namespace dos {

// The probe: a read-only volume over the FAT volume on the medium's bytes.
// A decoded disk without a BPB (DOS 1.x) whose tracks carry more sectors,
// or which has more tracks, than its FAT ID's geometry is read as the disk
// that geometry lays out, as DOS reads it.
std::unique_ptr<Volume> probe_fat(Medium& m);

// A read-only volume over the n bytes at data, which must outlive it; null
// when they hold no FAT volume that can be read.
std::unique_ptr<Volume> open_fat_memory(const uint8_t* data, size_t n);

// A read-only volume over a decoded disk, which it keeps; its holes read as
// read errors. Null when it holds no FAT volume that can be read.
std::unique_ptr<Volume> open_fat_disk(image::Raw disk);

}  // namespace dos
