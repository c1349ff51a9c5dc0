// Setting the console up and taking it down. The program calls
// start_console() once; tests call start_test_console() with their own keys.
#pragma once
#include <cstddef>

#include "platform/keys.h"

namespace dos {

// What draws the screen model and sounds the bell. The terminal backend is
// one; headless runs and tests have none.
class Display {
 public:
  virtual ~Display() = default;
  // Brings the visible screen up to date with the model.
  virtual void present() = 0;
  virtual void bell() = 0;
  // Gives the terminal back exactly as it was found.
  virtual void restore() = 0;
};

// Chooses terminal or headless mode from standard input and sets it up.
void start_console();
// Headless console over the given keys, with a fresh screen model; for tests.
void start_test_console(KeySource* keys);
bool headless();

KeySource* key_source();
Display* display();  // null when nothing is drawn
// Brings the terminal up to date with the screen model now; the platform
// calls it before anything that may take time or block. Nothing headless.
void show_screen();

// Called by dos::exit() instead of ending the process, when set; tests use it
// to turn an exit into an exception they can catch.
using ExitHook = void (*)(int status);
void set_exit_hook(ExitHook hook);

// Gives the terminal back (if any), once; safe to call more than once.
void stop_console();

// Text for standard error that must not be written over the screen: kept
// until the terminal has been given back, then written; headless, written
// at once.
void tell_after_screen(const char* text, size_t n);

}  // namespace dos
