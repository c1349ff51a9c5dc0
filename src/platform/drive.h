// A drive: whatever holds "the disk in" a drive letter. Host directories and
// FAT disk images are drives; the disk calls of dir.h sit on top of them.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/dir.h"

namespace dos {

// One directory entry as the disk services report it: the 8.3 name with its
// dot, upper case; DOS attribute bits; packed time and date; size.
struct DirEntry {
  char name[13];
  uint8_t attrib;
  uint16_t ftime;
  uint16_t fdate;
  int32_t fsize;
};

// A directory on a drive: the short names of its components from the root.
using DirPath = std::vector<std::string>;

class Drive {
 public:
  virtual ~Drive() = default;
  // The entries of a directory in the disk's own order (for a subdirectory
  // "." and ".." first), volume labels left out. False when the directory
  // cannot be read or entered.
  virtual bool list(const DirPath& dir, std::vector<DirEntry>& out) = 0;
  // The free-space record; false when the query fails.
  virtual bool free_space(dfree& out) = 0;
  // Creates (or truncates) a file named as typed in an existing directory and
  // returns a file descriptor open for writing, or -1.
  virtual int create_file(const DirPath& dir, const char* name) = 0;
  // Forgets whatever the drive remembers of the disk, so that the next call
  // reads it afresh; the disk calls call it whenever the current drive is set.
  virtual void refresh() {}
  // The volume label in the root directory as VOL shows it: its characters
  // with the trailing blanks dropped. False when the disk has none.
  virtual bool volume_label(char (&out)[12]) {
    out[0] = 0;
    return false;
  }
};

// A drive over a host directory; null when the path is not a directory.
std::unique_ptr<Drive> open_host_directory(const char* path);
// A read-only drive over a FAT disk image or block device; null when it
// holds no FAT volume that can be read.
std::unique_ptr<Drive> open_fat_image(const char* path);

// The drive table. Drive numbers count 0 = A.
constexpr int kDrives = 26;
// Maps every drive from the environment: FLOPPYJACKET_<letter> names a host
// directory or a disk image; C: defaults to the directory started in.
// C: becomes the current drive, at its root.
void mount_from_environment();
void mount(int drive, std::unique_ptr<Drive> d);  // null: no disk in it
void unmount_all();
Drive* drive_at(int drive);

// Opens the DOS path as typed for writing (drive letter optional, "\" or "/"
// separators), resolved on the current drive and directory, never outside a
// drive's root; returns a file descriptor or -1.
int create_dos_file(const char* dos_path);

}  // namespace dos
