// The steps of one pass that the form and the command line share, so that
// both write the same sleeve for the same disk and answers.
#include "control/pass.h"

#include <cstring>
#include <string>

#include "catalogue/rows.h"
#include "catalogue/walk.h"
#include "console/form.h"
#include "control/control.h"
#include "dos/conio.h"
#include "base/cp437.h"
#include "dos/dir.h"
#include "dos/session.h"
#include "sleeve/five_inch.h"
#include "sleeve/three_inch.h"

namespace {

// The drive number getdfree takes for a letter: 1 for A (0 is the current
// drive).
unsigned char dfree_drive(char letter) { return static_cast<unsigned char>(letter - 'A' + 1); }

}  // namespace

void empty_catalogue() {
  // The first pass finds the rows as the program was loaded, all zero: not
  // even looked at, so that their pages are not touched before the walk
  // writes them. Later, rows never written are empty already: no call for
  // them.
  static bool loaded = true;
  if (loaded) {
    loaded = false;
    return;
  }
  for (auto& row : entries)
    if (row[0] != '\0') std::memset(row, 0, std::strlen(row));
}

int catalogue_disk(const WalkHooks* hooks) {
  std::strcpy(dpath, drive);
  dos::strupr(dpath);
  std::strcat(dpath, ":\\");

  cdrive = dos::getdisk();
  std::strcpy(cpath, "\\");
  dos::getcurdir(0, cpath + 1);

  ndrive = dpath[1] == ':' ? dpath[0] - 'A' : cdrive;
  dos::setdisk(ndrive);

  scan_root(dpath, hooks);
  if (show_dir(dpath, hooks) != 0) return -1;

  dos::getdfree(dfree_drive(drive[0]), &dfinfo);
  compute_free_space();
  return 0;
}

void cannot_enter() {
  dos::setdisk(cdrive);
  dos::chdir(cpath);
  dos::printf("\n%s is not a directory.\n", walk_failure.directory);
  dos::printf("Please reload program and try again!\n");
  dos::printf("Press any key . . . ");
  // The host's reason, or the depth limit, follows on standard error.
  if (walk_failure.cause[0])
    dos::tell_after_screen(std::string("floppyjacket: ") + walk_failure.where + ": " + walk_failure.cause + "\n");
  dos::getch();
  dos::exit(1);
}

void write_sleeve() {
  if (size[0] == '3') three_inch(title, counter, static_cast<int32_t>(free_space));
  if (size[0] == '5') five_inch(title, counter, static_cast<int32_t>(free_space));
}

void restore_drive() {
  dos::setdisk(cdrive);
  // Only a directory the pass moved is put back, so a drive it did not walk
  // is not read for it.
  char now[sizeof cpath] = "\\";
  if (dos::getcurdir(0, now + 1) != 0 || std::strcmp(now, cpath) != 0) dos::chdir(cpath);
}
