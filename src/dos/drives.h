// What the host adds to the disk calls of dir.h: the drives mapped from the
// environment, why a change of directory failed, and the long name beside
// an 8.3 one. No drives.cpp: the code is dir.cpp's, which keeps the state,
// but for the choice of file system, which is the drives' own (volumes.cpp).
#pragma once
#include <string>
#include <string_view>

namespace dos {

// Why the last failed chdir failed, when the disk gave a cause: where
// ("A:\NOX") and the host's cause ("Permission denied"), or for A: or B:
// without a disk or a variable, the drive ("drive B") and how to name one;
// both "" when there is none. A line for standard error says
// "floppyjacket: WHERE: CAUSE".
struct ChdirFailure {
  std::string where, cause;
};
const ChdirFailure& chdir_failure();
// The name the disk keeps beside the 8.3 name of the entry that the last
// successful findfirst or findnext returned: the VFAT long name on an
// image, the host's own name on a host directory (UTF-8, or the host's
// bytes); "" when it has none.
const char* found_long_name();
// The same, with its length.
std::string_view found_long_view();
// False when the file system of that entry keeps no date for it: its
// packed date and time are then no date at all.
bool found_dated();

// Reads every CP/M disk from now on by the disk definition of that name,
// as cpmtools names it ("kpii", "cpcdata"), instead of trying each; false,
// and nothing chosen, for a name that is not known.
bool use_cpm_format(const char* name);

// The volume label of the disk in a drive (0 = A) as VOL shows it, in
// code page 437, trailing blanks dropped; "" when the drive holds no disk
// or the disk has none.
std::string volume_label(int drive);

// The volume serial number of the disk in a drive (0 = A) as DIR shows it
// ("1A2B-3C4D"); "" when it holds no disk or its file system keeps none.
std::string volume_serial(int drive);

// The name of the file system on the disk in a drive (0 = A): "FAT12",
// "host", …; "" when it holds no disk.
std::string file_system_of(int drive);

// Chooses the file system every disk from now on is read as (--filesystem:
// "fat", "cpm", … in any case); false for a name no file system has.
bool choose_file_system(const char* name);
// The names choose_file_system takes, separated by ", ".
std::string file_system_names();

// Maps every drive from the environment, read once: FLOPPYJACKET_<letter>
// names a host directory, a disk image or a device; without it A: and B:
// are /dev/fd0 and /dev/fd1 (no disk where those are missing or may not be
// read, which is looked at when the drive is used), and C: the directory
// started in. Each drive is opened when it is first used. C: becomes the
// current drive, at its root. A path that holds no disk says why on
// standard error once the screen is given back.
void mount_from_environment();

}  // namespace dos
