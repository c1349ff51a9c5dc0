// The console's session: set up once at start (on the terminal, or
// headless), what draws the screen and where the keys come from meanwhile,
// the standard output beside the screen, and the end of the program.
// conio.h holds the console calls themselves.
#pragma once
#include <cstddef>
#include <string_view>

#include "base/display.h"
#include "base/keys.h"

namespace dos {

// Chooses terminal or headless mode from standard input and sets it up.
void start_console();
// Called by dos::exit() instead of ending the process, when a headless
// session is given one; tests use it to turn an exit into an exception
// they can catch.
using ExitHook = void (*)(int status);
// Headless over the given keys, which must outlive the session: a fresh
// screen model, nothing drawn. start_console() gives it standard input;
// tests give it keys of their own, and an exit hook.
void start_headless(KeySource* keys, ExitHook on_exit = nullptr);
bool headless();

KeySource* key_source();
Display* display();  // null when nothing is drawn
// Brings the terminal up to date with the screen model now; the platform
// calls it before anything that may take time or block. Nothing headless.
void show_screen();

// The standard output, outside the text window: on a terminal it is drawn at
// the cursor over the whole screen (and kept to be printed again once the
// terminal is given back); headless it goes to the real standard output.
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Ends the program: gives the terminal back, then exits with status.
[[noreturn]] void exit(int status);

// For runs without a console (the command line's batch): the handlers that
// end a printer command with the program, when a signal ends it.
void guard_signals();

// Gives the terminal back (if any), once; safe to call more than once.
void stop_console();

// Text for standard error that must not be written over the screen: kept
// until the terminal has been given back, then written; headless, written
// at once.
void tell_after_screen(std::string_view text);

}  // namespace dos
