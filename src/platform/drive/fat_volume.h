// A FAT12/16/32 volume, read-only, over a bounded byte source. Nothing read
// from the disk is trusted: every offset and cluster number is checked
// before it is used, and no read goes outside the source. find_volume is in
// fat_boot.cpp, the drive in fat_volume.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/drive/source.h"
#include "platform/drive/volume.h"

namespace dos::fat {

// Where the volume lies and how it is laid out, all in bytes of the source.
struct Layout {
  uint64_t base = 0;  // the boot sector
  uint64_t end = 0;   // one past the last byte the volume may occupy
  uint32_t bps = 0;   // bytes per sector
  uint32_t spc = 0;   // sectors per cluster
  int type = 0;       // 12, 16 or 32
  uint32_t clusters = 0;      // data clusters, numbered 2 .. clusters + 1
  uint32_t root_entries = 0;  // FAT12/16: slots in the fixed root
  uint32_t root_cluster = 0;  // FAT32: first cluster of the root
  uint64_t fat = 0;           // first FAT
  uint64_t fat_bytes = 0;
  uint64_t root = 0;  // FAT12/16: the fixed root directory
  uint64_t data = 0;  // cluster 2
};

// Finds the volume on a disk: a boot sector with a sound BPB, else the first
// FAT partition of a partition table that holds one, else a DOS 1.x disk
// known by its media byte and size. False when there is none.
bool find_volume(Source& src, Layout& out);

// The geometry a DOS 1.x floppy's FAT ID (its first FAT's media byte)
// gives it; false for a media byte of a disk that carries a BPB.
bool media_geometry(uint8_t media, unsigned& cylinders, unsigned& heads, unsigned& sectors);

// The geometry a boot sector's BPB gives the disk (n of its bytes at s, at
// least 512): cylinders from its total sectors; false unless the BPB holds
// together as find_volume reads it and lays the sectors out in whole
// cylinders.
bool bpb_geometry(const uint8_t* s, uint64_t disk_size, unsigned& cylinders, unsigned& heads, unsigned& sectors,
                  unsigned& bytes);

// The read-only volume found by find_volume.
std::unique_ptr<Volume> make_volume(std::unique_ptr<Source> src, const Layout& l);

}  // namespace dos::fat
