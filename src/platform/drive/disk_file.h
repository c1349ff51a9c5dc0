// What lies at a drive's host path, as a medium for the probes of the file
// systems: a host directory, or the bytes of a disk image or block device,
// an archival image or a container decoded first.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>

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

// How far the read of a block device has got, told before each cylinder
// and once at the end (cylinder == cylinders): the sectors that failed so
// far. False from it stops the read.
using ReadProgress = bool (*)(unsigned cylinder, unsigned cylinders, unsigned failed);

// The disk an image file or block device holds, as the drives read it: an
// archival image or a container decoded (with its holes and missing
// sectors), a raw image as its bytes are, a device cylinder by cylinder (a
// sector that cannot be read is a hole, named among the missing; progress,
// when given, is told as it goes). Its format names what the path held
// ("raw", "device", or the decoder's name). False when it holds none, with
// *why set; a read that progress stopped says "the read was stopped".
// Given lies, a raw image is not read at all: its file is left open in
// *lies, at the size it was found to have, for a caller that copies it as
// it lies, and out holds no bytes (every other disk is read as above, and
// lies->fd stays -1).
struct AsItLies {
  int fd = -1;  // the caller's to close
  uint64_t size = 0;
};
bool read_disk(const char* path, image::Raw& out, NoDisk* why, ReadProgress progress = nullptr,
               AsItLies* lies = nullptr);

// A disk's bytes read whole from src, as read_disk reads a block device: a
// cylinder at a time, its sectors' places those of the usual floppy of its
// size (else runs of 64 sectors, on one head). A cylinder that cannot be
// read in one piece is read a sector at a time, and a sector that fails
// reads as zeros: a hole, and for a floppy one of the missing, "read
// error". False, with *why set, when progress stops it, and when no sector
// of the first cylinder can be read (a floppy drive without a disk):
// NoDisk::empty.
bool read_cylinders(Source& src, image::Raw& out, NoDisk* why, ReadProgress progress = nullptr);

// The volume on a disk read whole (read_disk), which it keeps; null when no
// file system is known on it, with *why set as open_disk sets it.
std::unique_ptr<Volume> open_read_disk(image::Raw disk, NoDisk* why);

// The shape of a disk read whole, as "80x2x18x512" (cylinders, heads,
// sectors a track, bytes a sector): its image's, else its boot sector's
// BPB, else its FAT ID's, else the usual floppy of its size; "" when none
// is known.
std::string disk_geometry(const image::Raw& disk);

// The sectors a disk read whole lacks: those its image did not record or
// the drive could not read.
uint64_t missing_sectors(const image::Raw& disk);

}  // namespace dos
