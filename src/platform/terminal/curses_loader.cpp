// ncurses, loaded only when a terminal is drawn on: the curses and terminfo
// calls terminal.cpp makes are defined here under their own names and
// types (the headers check them), each passing on to the function of that
// name in libncursesw.so.6 (which brings libtinfo.so.6), opened with dlopen
// on the first call. A pass that draws nothing, --version, or a sleeve
// into a file, loads neither. The variables the terminal reads, stdscr and
// cur_term, are kept equal to the library's after every call. Should the
// library be missing, setupterm and newterm fail as they do for an unknown
// terminal, and the terminal is refused.
#include <cstdarg>
#include <cstdio>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include "base/shared_library.h"
#include "platform/terminal/curses_loader.h"

// Each call: its result type, name, parameters, the arguments passed on, and
// its result when the library is not there.
#define FJ_CURSES_CALLS(X)                                                                  \
  X(int, cbreak, (void), (), ERR)                                                           \
  X(int, def_prog_mode, (void), (), ERR)                                                    \
  X(int, del_curterm, (TERMINAL * t), (t), ERR)                                             \
  X(int, keypad, (WINDOW * w, bool on), (w, on), ERR)                                       \
  X(SCREEN*, newterm, (const char* type, FILE* out, FILE* in), (type, out, in), nullptr)    \
  X(int, nodelay, (WINDOW * w, bool on), (w, on), ERR)                                      \
  X(int, noecho, (void), (), ERR)                                                           \
  X(int, nonl, (void), (), ERR)                                                             \
  X(int, set_escdelay, (int ms), (ms), ERR)                                                 \
  X(SCREEN*, set_term, (SCREEN * s), (s), nullptr)                                          \
  X(int, setupterm, (const char* type, int fd, int* err), (type, fd, err), (err ? *err = -1 : 0, ERR)) \
  X(int, tigetflag, (const char* name), (name), -1)                                         \
  X(int, tigetnum, (const char* name), (name), -2)                                          \
  X(char*, tigetstr, (const char* name), (name), reinterpret_cast<char*>(-1))               \
  X(int, wget_wch, (WINDOW * w, wint_t * c), (w, c), ERR)                                   \
  X(int, wnoutrefresh, (WINDOW * w), (w), ERR)

// The terminal's own copies of the library's variables.
WINDOW* stdscr = nullptr;
TERMINAL* cur_term = nullptr;

namespace {

const char* const kCursesLibrary = "libncursesw.so.6";

struct Calls {
  FJ_CURSES_CALLS(FJ_CALL_POINTER)
  char* (*tiparm)(const char*, ...) = nullptr;
  WINDOW** stdscr = nullptr;
  TERMINAL** cur_term = nullptr;
};

Calls calls;
dos::SharedLibrary library;

// Opens the library and finds everything in it, once.
bool load() {
  return library.load(kCursesLibrary, [] {
    bool all = true;
    FJ_CURSES_CALLS(FJ_CALL_FIND)
    all = all && library.find("tiparm", calls.tiparm) && library.find("stdscr", calls.stdscr) &&
          library.find("cur_term", calls.cur_term);
    if (!all) calls = Calls{};
    return all;
  });
}

// After each call, the variables as the library left them.
template <typename T>
T mirrored(T result) {
  stdscr = *calls.stdscr;
  cur_term = *calls.cur_term;
  return result;
}

// How many parameters a capability string takes: the highest %p1 … %p9 it
// pushes.
int parameters_of(const char* s) {
  int n = 0;
  for (const char* p = s; p && *p; p++) {
    if (p[0] != '%' || !p[1]) continue;
    if (p[1] == 'p' && p[2] >= '1' && p[2] <= '9' && p[2] - '0' > n) n = p[2] - '0';
    p++;  // past the character after '%', so "%%p1" is no parameter
  }
  return n;
}

}  // namespace

const char* dos::curses_load_error() { return library.error(); }

extern "C" {
#define FJ_TRAMPOLINE(ret, name, params, args, fallback) \
  ret name params {                                      \
    if (!load()) return fallback;                        \
    return mirrored(calls.name args);                    \
  }
FJ_CURSES_CALLS(FJ_TRAMPOLINE)
#undef FJ_TRAMPOLINE

// The terminal passes tiparm numbers only, as many as the capability uses;
// they are read as such and passed on, the unused ones as 0.
char* tiparm(const char* s, ...) {
  if (!load()) return nullptr;
  int p[9] = {};
  va_list ap;
  va_start(ap, s);
  for (int i = 0, n = parameters_of(s); i < n; i++) p[i] = va_arg(ap, int);
  va_end(ap);
  return mirrored(calls.tiparm(s, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]));
}
}
