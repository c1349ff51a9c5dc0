// A drive: whatever holds "the disk in" a drive letter. Host directories and
// FAT disk images are drives; the disk calls of dir.h sit on top of them.
// No drive.cpp: host directories are host_dir.cpp's, FAT images fat.cpp's
// (fat.h), the drive table and create_dos_file drive_table.cpp's.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/drive/entry.h"

namespace dos {

// A file being written. The bytes go to a temporary file beside it, which
// takes the file's name (keeping an old file's permissions) only when
// commit succeeds; dropped without a commit, it leaves the old file, or no
// file, as it was.
class NewFile {
 public:
  virtual ~NewFile() = default;
  virtual int fd() const = 0;  // open for writing
  // Closes the file and puts it in place; false, with errno set, when a
  // byte may be missing or it could not be put there, and then nothing has
  // changed (for a file written in place: the old bytes may be gone).
  virtual bool commit() = 0;
  // Null when the file replaces the old one whole; else why it will be
  // written over the old file in place, decided before any byte is written.
  virtual const char* in_place() const { return nullptr; }
};

class Drive {
 public:
  virtual ~Drive() = default;
  // The entries of a directory in the disk's own order (for a subdirectory
  // "." and ".." first), volume labels left out. False when the directory
  // cannot be read or entered.
  virtual bool list(const DirPath& dir, std::vector<DirEntry>& out) = 0;
  // As list(), for a walk's steps: hint is what an earlier call gave for a
  // directory next to dir (dir itself, its parent or a subdirectory), or 0;
  // it becomes the hint for dir (0 on failure, or from a drive that takes no
  // hints). A drive that keeps those directories can then skip resolving dir
  // from the root. With out null, only checks that dir can be listed.
  virtual bool list_near(const DirPath& dir, std::vector<DirEntry>* out, uint64_t& hint) {
    hint = 0;
    std::vector<DirEntry> scratch;
    return list(dir, out ? *out : scratch);
  }
  // The host's error number for the last list that failed because the host
  // refused it (a directory that cannot be read in full), else 0.
  virtual int error() const { return 0; }
  // The free-space record; false when the query fails.
  virtual bool free_space(dfree& out) = 0;
  // Starts a file named as typed in an existing directory, to replace the
  // file of that name when committed; null when it cannot be created (an
  // invalid place, a directory of that name, a read-only file).
  virtual std::unique_ptr<NewFile> create_file(const DirPath& dir, const char* name) = 0;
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

// A drive over the host directory at path (open_drive has seen that it is
// one; one that cannot be read, or is no longer a directory, holds no disk
// when it is used); null for an empty path.
std::unique_ptr<Drive> open_host_directory(const char* path);

// The drive table. Drive numbers count 0 = A.
constexpr int kDrives = 26;
// The drive a path names: a host directory, else a FAT disk image or block
// device; null when it holds no disk, and then *why says why, in words that
// follow "PATH: " ("No such file or directory", "not a FAT disk").
std::unique_ptr<Drive> open_drive(const char* path, std::string* why);
// The environment variable that maps a drive: FLOPPYJACKET_A for drive 0.
std::string drive_variable(int drive);
// The floppy device drive A: (0) or B: (1) maps when its variable is unset:
// dev + "/fd0" or "/fd1"; "" for the other drives. Like any mapped path it
// is opened at the drive's first use, and a device that is missing or may
// not be read is then a drive with no disk, said nowhere.
std::string default_floppy(int drive, const std::string& dev = "/dev");
void mount(int drive, std::unique_ptr<Drive> d);  // null: no disk in it
// Maps a drive to the disk at a host path, opened when the drive is first
// used, and opened again whenever what lies at the path has changed (another
// file, size or modification time) by the next use after a setdisk, or when
// it is a device that held no disk. named: a variable named it, and a
// refusal is told through the handler below.
void mount_path(int drive, const std::string& path, bool named);
// True when the drive was mapped by a variable (mount_path with named).
bool named_drive(int drive);
// Told for a refusal of a named path, once while the reason stays the same:
// the path and open_drive's reason. The disk calls set it, to say so after the screen is given back.
using DriveRefused = void (*)(const std::string& path, const std::string& why);
void on_drive_refused(DriveRefused tell);
void unmount_all();
// The drive in a drive letter, opened or refreshed first when that is due;
// null when the letter holds no disk.
Drive* drive_at(int drive);
// Every drive is refreshed at its next use (a changed floppy is read afresh).
void refresh_drives();

// Starts the file at the DOS path as typed (drive letter optional, "\" or
// "/" separators), resolved on the current drive and directory, never
// outside a drive's root; null when it cannot be created.
std::unique_ptr<NewFile> create_dos_file(const char* dos_path);

}  // namespace dos
