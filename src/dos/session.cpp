// The console session: start-up and shut-down, headless input, the standard
// output and exit.
#include "dos/session.h"

#include <unistd.h>

#include <cerrno>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dos/conio.h"
#include "base/format.h"
#include "base/screen.h"
#include "platform/process/sighandl.h"
#include "platform/terminal/curses_loader.h"
#include "platform/terminal/terminal.h"

namespace dos {

namespace {

// Headless input: one byte of standard input per key code; LF is Enter and
// the end of input is Esc, so a truncated script always ends the program.
class HeadlessKeys : public KeySource {
 public:
  int next_key() override {
    unsigned char c;
    ssize_t n;
    do n = ::read(0, &c, 1); while (n < 0 && errno == EINTR);
    if (n != 1) return kEsc;
    return c == '\n' ? kEnter : c;
  }
};

struct ConsoleState {
  bool headless = true;
  KeySource* keys = nullptr;
  std::unique_ptr<KeySource> owned_keys;
  std::unique_ptr<Display> display;
  ExitHook exit_hook = nullptr;
  std::string stdout_text;  // what printf drew on the terminal, to print again
  std::string stderr_text;  // what waits for the terminal to be given back
  bool stopped = false;
};

ConsoleState& state() {
  static ConsoleState s;
  return s;
}

// The standard output's text: headless, written out; on the terminal drawn
// over the whole screen at the cursor, each cell keeping its colours, "\n"
// starting a new line.
void print_text(const char* text, int len) {
  ConsoleState& s = state();
  if (!s.display) {
    std::fwrite(text, 1, len, stdout);
    std::fflush(stdout);
    return;
  }
  s.stdout_text.append(text, len);
  Screen& sc = screen();
  for (int i = 0; i < len; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      sc.cur_x = 1;
      if (sc.cur_y < kRows) {
        ++sc.cur_y;
      } else {
        Screen whole = sc;
        whole.win_left = 1, whole.win_top = 1, whole.win_right = kColumns, whole.win_bottom = kRows;
        whole.scroll_up();
        for (int y = 1; y <= kRows; ++y)
          for (int x = 1; x <= kColumns; ++x) sc.at(x, y) = whole.at(x, y);
      }
      continue;
    }
    sc.at(sc.cur_x, sc.cur_y).ch = c;
    if (sc.cur_x < kColumns) ++sc.cur_x;
  }
}

}  // namespace

void start_console() {
  ConsoleState& s = state();
  screen().reset();
  if (isatty(0)) {
    TerminalFault fault;
    std::unique_ptr<TerminalBackend> t = open_terminal(fault);
    if (t) {
      s.headless = false;
      s.keys = t.get();
      s.display = std::move(t);
      std::atexit(stop_console);
      return;
    }
    // A person at a terminal we cannot draw on would type blind.
    const char* term = std::getenv("TERM");
    if (fault == TerminalFault::no_controlling_terminal)
      std::fprintf(stderr, "floppyjacket: cannot draw here: the program has no controlling terminal.\n");
    else if (fault == TerminalFault::no_library)
      std::fprintf(stderr, "floppyjacket: cannot draw on the terminal: libncursesw.so.6 cannot be loaded (%s).\n",
                   curses_load_error());
    else
      std::fprintf(stderr, "floppyjacket: cannot draw on this terminal (TERM=%s).\n", term ? term : "");
    std::exit(1);
  }
  auto keys = std::make_unique<HeadlessKeys>();
  start_headless(keys.get());
  s.owned_keys = std::move(keys);
  // Even with nothing drawn, a signal must not leave a printer command behind.
  install_signal_handlers(false);
}

void start_headless(KeySource* keys, ExitHook on_exit) {
  ConsoleState& s = state();
  s.exit_hook = on_exit;
  screen().reset();
  s.headless = true;
  s.display.reset();
  s.owned_keys.reset();
  s.keys = keys;
  s.stdout_text.clear();
}

bool headless() { return state().headless; }

void guard_signals() { install_signal_handlers(false); }
KeySource* key_source() { return state().keys; }
Display* display() { return state().display.get(); }
void show_screen() {
  if (Display* d = display()) d->present();
}

void stop_console() {
  ConsoleState& s = state();
  if (s.stopped || !s.display) return;
  s.stopped = true;
  s.display->restore();
  if (!s.stdout_text.empty()) {
    std::fwrite(s.stdout_text.data(), 1, s.stdout_text.size(), stdout);
    std::fflush(stdout);
  }
  if (!s.stderr_text.empty()) std::fwrite(s.stderr_text.data(), 1, s.stderr_text.size(), stderr);
}

void tell_after_screen(std::string_view text) {
  ConsoleState& s = state();
  if (s.display && !s.stopped) {
    s.stderr_text.append(text);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stderr);
}

int printf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int len = vformat_to(format, ap, print_text);
  va_end(ap);
  return len;
}
void exit(int status) {
  ConsoleState& s = state();
  if (s.exit_hook) s.exit_hook(status);
  stop_console();
  std::fflush(stdout);
  std::exit(status);
}

}  // namespace dos
