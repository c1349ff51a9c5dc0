// The small test disk of the whole-pass tests, and its expected rows.
#pragma once
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sleeve/expected.h"

namespace {

// A file of the given size, last written 9 April 1991 at noon (UTC).
void make_file(const std::string& path, size_t size) {
  expect::write_file(path, std::string(size, 'd'));
  struct utimbuf t = {671198400, 671198400};
  utime(path.c_str(), &t);
}

// The small disk: every directory holds at most one file and one
// subdirectory, so its rows come in one order only.
//   R1.TXT, GAMES\G1.DAT, GAMES\SAVE\S1.SAV
std::vector<std::string> small_disk(const std::string& root) {
  mkdir((root + "/GAMES").c_str(), 0755);
  mkdir((root + "/GAMES/SAVE").c_str(), 0755);
  make_file(root + "/R1.TXT", 452);
  make_file(root + "/GAMES/G1.DAT", 0);
  make_file(root + "/GAMES/SAVE/S1.SAV", 1234567);
  std::vector<std::string> rows(200);
  rows[0] = "[ROOT DIRECTORY]";
  rows[1] = expect::file_row("R1.TXT", "04-09-91", 452);
  rows[2] = "[GAMES]";
  rows[3] = expect::file_row("G1.DAT", "04-09-91", 0);
  rows[4] = "[SAVE]";
  rows[5] = expect::file_row("S1.SAV", "04-09-91", 1234567);
  return rows;
}

// The free space the sleeve shows comes from the host's file system and
// moves; it is read back from the sleeve itself.
long free_shown(const std::string& sleeve) {
  size_t p = sleeve.find("Bytes free: ");
  return p == std::string::npos ? -1 : std::atol(sleeve.c_str() + p + 12);
}

}  // namespace
