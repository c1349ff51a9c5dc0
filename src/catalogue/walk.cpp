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
#include "dos/conio.h"
#include "base/cp437.h"
#include "dos/dir.h"
#include "dos/drives.h"

int recursion;
WalkFailure walk_failure;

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

// A directory that cannot be entered: which, and why when the disk or the
// depth says.
int cannot_enter(const char* d) {
  WalkFailure& f = walk_failure;
  std::snprintf(f.directory, sizeof f.directory, "%s", d);
  if (recursion > kDeepest) {
    std::snprintf(f.where, sizeof f.where, "%s", d);
    std::snprintf(f.cause, sizeof f.cause, "nested more than %d directories deep", kDeepest);
  } else {
    std::snprintf(f.where, sizeof f.where, "%s", dos::chdir_failure().where.c_str());
    std::snprintf(f.cause, sizeof f.cause, "%s", dos::chdir_failure().cause.c_str());
  }
  return -1;
}

// A search the walk leaves midway, run to its end, so that nothing of it is
// kept.
void finish(dos::ffblk* ff) {
  while (dos::findnext(ff) == 0) {
  }
}

}  // namespace

void scan_root(char* d, const WalkHooks* hooks) {
  auto seen = hooks ? hooks->seen : nullptr;
  recursion = 0;
  add_header("[ROOT DIRECTORY]");
  if (seen) seen(0, nullptr);
  char pattern[96];
  std::strncpy(pattern, d, sizeof pattern - 4);
  pattern[sizeof pattern - 4] = 0;
  std::strcat(pattern, "*.*");
  dos::ffblk ff;
  auto left_out = hooks ? hooks->left_out : nullptr;
  if (!left_out) {
    for (int done = dos::findfirst(pattern, &ff, 0); !done; done = dos::findnext(&ff)) {
      if (seen) seen(0, &ff);
      counter = add_files(counter, ff);
    }
    return;
  }
  // Every entry, of which the rows get what attribute 0 returns; the
  // directories come in show_dir.
  for (int done = dos::findfirst(pattern, &ff, kEverything | dos::FA_LABEL); !done; done = dos::findnext(&ff)) {
    if (ff.ff_attrib & dos::FA_DIREC) continue;
    if (ff.ff_attrib & (dos::FA_HIDDEN | dos::FA_SYSTEM | dos::FA_LABEL)) {
      left_out(0, &ff);
      continue;
    }
    if (seen) seen(0, &ff);
    counter = add_files(counter, ff);
  }
}

int show_dir(char* d, const WalkHooks* hooks) {
  auto seen = hooks ? hooks->seen : nullptr;
  dos::strupr(d);
  if (recursion > kDeepest || !stack_holds() || dos::chdir(d) != 0) return cannot_enter(d);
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
        if (seen) seen(recursion, &ff);
        counter = add_files(counter, ff);
      }
  }
  for (int done = dos::findfirst("*.*", &ff, kEverything); !done; done = dos::findnext(&ff)) {
    if (ff.ff_name[0] != '.' && (ff.ff_attrib & dos::FA_DIREC)) {
      ++recursion;
      if (seen) seen(recursion, &ff);
      if (show_dir(ff.ff_name, hooks) != 0) {
        finish(&ff);
        return -1;
      }
    }
  }
  dos::chdir("..");
  --recursion;
  return 0;
}
