// The drives: what each drive letter holds, the volume on the disk in it
// (volume.h), opened from a host path; the disk calls of dir.h sit on top
// of them. No drive.cpp: the drive table and create_dos_file are
// drive_table.cpp's, the host directories host_dir.cpp's.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/drive/volume.h"

namespace dos {

// Why a path holds no disk that a drive can read: the kind, for a caller
// that acts on it, and the words that follow "PATH: " in a message, made
// where the reason was met.
struct NoDisk {
  enum Kind {
    host,            // the system refused it: its reason ("No such file or directory")
    empty,           // no bytes to read: an empty file, a fifo, a device without a disk
    damaged,         // an image too damaged to give a disk
    no_file_system,  // read, but no file system known on it
    too_large,       // it would decode to more than image::kMaxDecoded
    unread,          // a format, or a kind of one, that is not read
    needs_library,   // a library that reading it needs cannot be loaded
  };
  Kind kind = host;
  std::string text;
};

// A volume over the host directory at path (open_drive has seen that it is
// one; one that cannot be read, or is no longer a directory, holds no disk
// when it is used); null for an empty path.
std::unique_ptr<Volume> open_host_directory(const char* path);
// The host directory's probe: the volume over a medium that is a directory.
std::unique_ptr<Volume> probe_host_directory(Medium& m);

// The drive table. Drive numbers count 0 = A.
constexpr int kDrives = 26;
// The volume on the disk a path names: a host directory, else the file
// system on a disk image or block device; null when it holds none, and
// then *why (when given) says why.
std::unique_ptr<Volume> open_drive(const char* path, NoDisk* why = nullptr);
// The environment variable that maps a drive: FLOPPYJACKET_A for drive 0.
std::string drive_variable(int drive);
// The floppy device drive A: (0) or B: (1) maps when its variable is unset:
// dev + "/fd0" or "/fd1"; "" for the other drives. Like any mapped path it
// is opened at the drive's first use, and a device that is missing or may
// not be read is then a drive with no disk, said nowhere.
std::string default_floppy(int drive, const std::string& dev = "/dev");
void mount(int drive, std::unique_ptr<Volume> v);  // null: no disk in it
// Told of a refusal of a path a variable named, once while the reason stays
// the same: the path and open_drive's reason.
using DriveRefused = void (*)(const std::string& path, const NoDisk& why);
// Maps a drive to the disk at a host path, opened when the drive is first
// used, and opened again whenever what lies at the path has changed (another
// file, size or modification time) by the next use after a setdisk, or when
// it is a device that held no disk. With `named`, a variable named the path,
// and each refusal is told to it.
void mount_path(int drive, const std::string& path, DriveRefused named = nullptr);
// True when the drive was mapped by a variable (mount_path with named).
bool named_drive(int drive);
void unmount_all();
// The volume in a drive letter, opened or refreshed first when that is due;
// null when the letter holds no disk.
Volume* drive_at(int drive);
// Every drive is refreshed at its next use (a changed floppy is read afresh).
void refresh_drives();

// Starts the file at the DOS path as typed (drive letter optional, "\" or
// "/" separators), resolved on the current drive and directory, never
// outside a drive's root; null when it cannot be created.
std::unique_ptr<NewFile> create_dos_file(const char* dos_path);

}  // namespace dos
