// What the disk services report of a disk: a directory entry with its DOS
// attribute bits, a directory's path, and the free-space record. The drives
// fill them; the DOS calls (dos/dir.h) hand them on. No entry.cpp.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// The attribute bits of an entry, as DOS has them.
constexpr uint8_t FA_RDONLY = 0x01;
constexpr uint8_t FA_HIDDEN = 0x02;
constexpr uint8_t FA_SYSTEM = 0x04;
constexpr uint8_t FA_LABEL = 0x08;
constexpr uint8_t FA_DIREC = 0x10;
constexpr uint8_t FA_ARCH = 0x20;

struct dfree {
  uint16_t df_avail;  // available clusters
  uint16_t df_total;  // total clusters
  uint16_t df_bsec;   // bytes per sector
  uint16_t df_sclus;  // sectors per cluster
};

// One directory entry as the disk services report it: the 8.3 name with its
// dot, upper case; DOS attribute bits; packed time and date; the size as
// the disk stores it; and the name the disk keeps beside the 8.3 one, as
// UTF-8: the VFAT long name on an image, empty where there is none; on a
// host directory the host's own name, its bytes as the host has them.
struct DirEntry {
  char name[13];
  uint8_t attrib;
  uint16_t ftime;
  uint16_t fdate;
  uint32_t fsize;
  std::string long_name;
  // False where the file system keeps no date for its files (Commodore,
  // Apple DOS 3.3, CP/M 2.2): ftime and fdate are then 0, and mean nothing.
  bool dated = true;
};

// An entry as a volume keeps it, read in place: DirEntry's fields, the
// names pointing into what the volume holds.
struct EntryRef {
  const char* name;  // its 13 bytes, as DirEntry's
  uint8_t attrib;
  uint16_t ftime;
  uint16_t fdate;
  uint32_t fsize;
  std::string_view long_name;  // NUL-terminated where it lies
  bool dated;
};

// A directory on a drive: the short names of its components from the root.
using DirPath = std::vector<std::string>;

}  // namespace dos
