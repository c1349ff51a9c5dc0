// The depth-first walk of the chosen disk: the root's files first, then each
// subdirectory's header, its files and its own subdirectories.
#include "catalogue/walk.h"

#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "catalogue/rows.h"
#include "control/control.h"
#include "dos/conio.h"
#include "base/cp437.h"
#include "dos/dir.h"
#include "dos/drives.h"
#include "dos/session.h"

int recursion;
WalkFailure walk_failure;
WalkSeen walk_seen;

namespace {

// The last guard of the recursion: a host directory may be nested deeper
// than DOS can name (a DOS disk cannot: its drive refuses), and the walk
// follows it while its stack surely holds, some 1.5 MiB at this depth.
constexpr int kDeepest = 10000;

// The stack the walk asks for, where the hard limit allows it: room for
// kDeepest levels in any build. Below a lower limit the walk goes as deep
// as its stack holds, keeping kStackReserve (three quarters of a small stack)
// for the calls below its deepest level and for the failure path.
constexpr rlim_t kStackWanted = 32u << 20;
constexpr uintptr_t kStackReserve = 128u << 10;

// The lowest address the walk's stack may reach; 0 until first asked.
uintptr_t stack_floor;

// Raises the soft stack limit toward kStackWanted (the main thread's stack
// grows to whatever the limit is when it grows), then takes the floor from
// the thread's stack as the system now gives it.
uintptr_t find_stack_floor() {
  struct rlimit rl;
  if (::getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < kStackWanted) {
    rlim_t want = rl.rlim_max == RLIM_INFINITY || rl.rlim_max > kStackWanted ? kStackWanted : rl.rlim_max;
    if (want > rl.rlim_cur) {
      rl.rlim_cur = want;
      ::setrlimit(RLIMIT_STACK, &rl);
    }
  }
  uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  pthread_attr_t attr;
  void* low = nullptr;
  size_t size = 0;
  if (::pthread_getattr_np(::pthread_self(), &attr) == 0) {
    ::pthread_attr_getstack(&attr, &low, &size);
    ::pthread_attr_destroy(&attr);
  }
  uintptr_t floor = reinterpret_cast<uintptr_t>(low);
  if (!low || floor >= here) {
    // Unknown: half of the limit below here.
    rlim_t limit = ::getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY ? rl.rlim_cur : kStackWanted;
    floor = here > limit / 2 ? here - limit / 2 : 0;
    size = limit / 2;
  }
  return floor + std::min<uintptr_t>(kStackReserve, size / 4 * 3);
}

// Levels that any stack the program can start on holds (a DOS disk has at
// most 32): above them the stack is measured, once, and only then, since
// finding its floor means reading the process's map.
constexpr int kShallow = 64;

// True while the stack holds one more level of the walk.
bool stack_holds() {
  if (recursion <= kShallow) return true;
  if (!stack_floor) stack_floor = find_stack_floor();
  return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) > stack_floor;
}

// What the walk's searches return: hidden and system files, and
// directories, besides the ordinary files.
constexpr int kEverything = dos::FA_HIDDEN | dos::FA_SYSTEM | dos::FA_DIREC;

// A header row; past the table's last row it is only counted.
void add_header(const char* text) {
  if (counter >= 0 && counter < kRowCount) {
    // Cut to the row, the rest of it zero.
    std::memset(entries[counter], 0, kRowSize);
    std::memcpy(entries[counter], text, strnlen(text, kRowSize - 1));
  }
  ++counter;
}

// A directory that cannot be entered: back to where the user was, say so,
// wait for a key and end.
// The host's reason, when it gave one, or the depth limit follows on
// standard error.
[[noreturn]] void cannot_enter(const char* d) {
  static char why[1024];
  if (recursion > kDeepest)
    std::snprintf(why, sizeof why, "floppyjacket: %s: nested more than %d directories deep\n", d, kDeepest);
  else
    std::snprintf(why, sizeof why, "%s", dos::chdir_failure());
  dos::setdisk(cdrive);
  dos::chdir(cpath);
  if (walk_failure) walk_failure(d, why);
  dos::printf("\n%s is not a directory.\n", d);
  dos::printf("Please reload program and try again!\n");
  dos::printf("Press any key . . . ");
  if (why[0]) dos::tell_after_screen(why);
  dos::getch();
  dos::exit(1);
}

}  // namespace

void scan_root(char* d) {
  recursion = 0;
  add_header("[ROOT DIRECTORY]");
  if (walk_seen) walk_seen(0, nullptr);
  char pattern[96];
  std::strncpy(pattern, d, sizeof pattern - 4);
  pattern[sizeof pattern - 4] = 0;
  std::strcat(pattern, "*.*");
  dos::ffblk ff;
  for (int done = dos::findfirst(pattern, &ff, 0); !done; done = dos::findnext(&ff)) {
    if (walk_seen) walk_seen(0, &ff);
    counter = add_files(counter, ff);
  }
}

void show_dir(char* d) {
  dos::strupr(d);
  if (recursion > kDeepest || !stack_holds() || dos::chdir(d) != 0) cannot_enter(d);
  if (d[1] != ':') {
    char header[kRowSize];
    header[0] = '[';
    std::strncpy(header + 1, d, kRowSize - 3);
    header[kRowSize - 2] = 0;
    std::strcat(header, "]");
    add_header(header);
  }
  dos::ffblk ff;
  if (recursion >= 1) {
    for (int done = dos::findfirst("*.*", &ff, kEverything); !done; done = dos::findnext(&ff))
      if (ff.ff_name[0] != '.' && !(ff.ff_attrib & dos::FA_DIREC)) {
        if (walk_seen) walk_seen(recursion, &ff);
        counter = add_files(counter, ff);
      }
  }
  for (int done = dos::findfirst("*.*", &ff, kEverything); !done; done = dos::findnext(&ff)) {
    if (ff.ff_name[0] != '.' && (ff.ff_attrib & dos::FA_DIREC)) {
      ++recursion;
      if (walk_seen) walk_seen(recursion, &ff);
      show_dir(ff.ff_name);
    }
  }
  dos::chdir("..");
  --recursion;
}
