// The small test disk of the whole-pass tests, and its expected rows.
#pragma once
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "support/sleeve.h"
#include "support/tree.h"

namespace fjtest {

// When every file of the test disks was last written: 9 April 1991 at noon
// (UTC).
constexpr time_t kDiskFileTime = 671198400;

// A file of the given size on a test disk, last written at kDiskFileTime.
inline void disk_file(const Tree& disk, const std::string& rel, off_t size) {
  disk.file(rel, size);
  disk.touch(rel, kDiskFileTime);
}

// The small disk: every directory holds at most one file and one
// subdirectory, so its rows come in one order only.
//   R1.TXT, GAMES\G1.DAT, GAMES\SAVE\S1.SAV
inline std::vector<std::string> small_disk(const Tree& disk) {
  disk_file(disk, "R1.TXT", 452);
  disk_file(disk, "GAMES/G1.DAT", 0);
  disk_file(disk, "GAMES/SAVE/S1.SAV", 1234567);
  std::vector<std::string> rows(200);
  rows[0] = "[ROOT DIRECTORY]";
  rows[1] = file_row("R1.TXT", "04-09-91", 452);
  rows[2] = "[GAMES]";
  rows[3] = file_row("G1.DAT", "04-09-91", 0);
  rows[4] = "[SAVE]";
  rows[5] = file_row("S1.SAV", "04-09-91", 1234567);
  return rows;
}

// The free space the sleeve shows comes from the host's file system and
// moves; it is read back from the sleeve itself.
inline long free_shown(const std::string& sleeve) {
  size_t p = sleeve.find("Bytes free: ");
  return p == std::string::npos ? -1 : std::atol(sleeve.c_str() + p + 12);
}

}  // namespace fjtest
