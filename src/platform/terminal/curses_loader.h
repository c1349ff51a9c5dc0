// ncurses, loaded only when a terminal is drawn on: curses_loader.cpp
// defines the curses and terminfo calls terminal.cpp makes, each passing on
// to the shared library opened by its soname on first use.
#pragma once

namespace dos {

// Why libncursesw could not be loaded, once the terminal asked for it; null
// while it is loaded or has not been needed yet.
const char* curses_load_error();

}  // namespace dos
