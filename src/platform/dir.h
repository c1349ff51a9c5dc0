// The MS-DOS drive, directory and free-space calls, over the drive table.
// Drive numbers as DOS counts them: getdisk/setdisk 0 = A; getcurdir and
// getdfree 1 = A, 0 = the current drive.
#pragma once
#include <cstdint>

namespace dos {

constexpr uint8_t FA_RDONLY = 0x01;
constexpr uint8_t FA_HIDDEN = 0x02;
constexpr uint8_t FA_SYSTEM = 0x04;
constexpr uint8_t FA_LABEL = 0x08;
constexpr uint8_t FA_DIREC = 0x10;
constexpr uint8_t FA_ARCH = 0x20;

struct ffblk {
  char ff_reserved[21];  // the search's own state between findfirst and findnext
  uint8_t ff_attrib;
  uint16_t ff_ftime;
  uint16_t ff_fdate;
  int32_t ff_fsize;  // as DOS has it; the disk's size is these 32 bits unsigned
  char ff_name[13];
};

struct dfree {
  uint16_t df_avail;  // available clusters
  uint16_t df_total;  // total clusters
  uint16_t df_bsec;   // bytes per sector
  uint16_t df_sclus;  // sectors per cluster
};

int getdisk();
int setdisk(int drive);
int getcurdir(int drive, char* directory);  // at most 64 characters written
int chdir(const char* path);
// Why the last failed chdir failed, when the disk gave a cause: one line for
// standard error ("floppyjacket: A:\NOX: Permission denied\n"), or for A:
// or B: without a disk or a variable, how to name one; else "".
const char* chdir_failure();
int findfirst(const char* pattern, ffblk* ff, int attrib);
int findnext(ffblk* ff);
// The name the disk keeps beside the 8.3 name of the entry that the last
// successful findfirst or findnext returned: the VFAT long name on an
// image, the host's own name on a host directory (UTF-8, or the host's
// bytes); "" when it has none.
const char* found_long_name();
// Ends every search still running, as one that a walk leaves midway (the
// command line's batch, after a disk's walk failed) is never finished; a
// findnext on one of them then fails.
void end_searches();
void getdfree(unsigned char drive, dfree* df);

// Maps every drive from the environment, read once: FLOPPYJACKET_<letter>
// names a host directory, a disk image or a device; without it A: and B:
// are /dev/fd0 and /dev/fd1 (no disk where those are missing or may not be
// read, which is looked at when the drive is used), and C: the directory
// started in. Each drive is opened when it is first used. C: becomes the
// current drive, at its root. A path that holds no disk says why on
// standard error once the screen is given back.
void mount_from_environment();

}  // namespace dos
