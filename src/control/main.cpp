// floppyjacket: catalogues a floppy and prints a cut-and-fold sleeve for it.
// One pass of the loop is one sleeve.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "catalogue/rows.h"
#include "console/errorbox.h"
#include "console/form.h"
#include "console/textbox.h"
#include "control/batch.h"
#include "control/control.h"
#include "control/pass.h"
#include "dos/conio.h"
#include "dos/drives.h"
#include "dos/session.h"
#include "dos/stdio.h"
#include "sleeve/stream.h"

namespace {

// Opens the chosen output; when it cannot be opened the error box says so
// and no layout runs.
bool open_output() {
  if (destination[0] == '1') prn_choice = dos::fopen("LPT1", "w");
  if (destination[0] == '2') prn_choice = dos::fopen("LPT2", "w");
  if (destination[0] == '3') prn_choice = dos::fopen("LPT3", "w");
  if (destination[0] == 'F') prn_choice = dos::fopen(destination_file, "w");
  if (prn_choice != nullptr) return true;
  undelivered = true;
  if (destination[0] == 'F') {
    error_message("Cannot create file.");
  } else {
    char message[20];
    std::snprintf(message, sizeof message, "Cannot open LPT%c.", destination[0]);
    error_message(message);
  }
  return false;
}

// Closes the output; a sleeve that did not reach its port or file in full is
// not passed over in silence.
void close_output() {
  int failed = dos::fclose(prn_choice);
  prn_choice = nullptr;
  if (!failed) return;
  undelivered = true;
  error_message(destination[0] == 'F' ? "File write error." : "Printer error.");
}

void ask_another() {
  open_box(20, 20, 60, 24, 1, dos::WHITE, dos::RED, " STATUS ");  // over the working notice
  dos::gotoxy(10, 2);
  dos::cprintf("PRINT ANOTHER SLEEVE?");
  dos::gotoxy(9, 3);
  dos::cprintf("'Y' for Yes, 'N' for No");
  dos::_setcursortype(dos::_NOCURSOR);
  choice[0] = static_cast<char>(dos::toupper(dos::getch()));
}

// Out of memory: one line, the terminal given back, exit 1.
void out_of_memory() {
  std::set_new_handler(nullptr);
  dos::stop_console();
  static const char kLine[] = "floppyjacket: out of memory\n";
  if (write(2, kLine, sizeof kLine - 1) < 0) {
  }
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  std::set_new_handler(out_of_memory);
  dos::start_streams();
  if (argc > 1) return command_line(argc, argv);
  dos::start_console();
  dos::mount_from_environment();
  for (;;) {
    empty_catalogue();
    get_data();

    if (catalogue_disk() != 0) cannot_enter();

    if (open_output()) {
      write_sleeve();
      close_output();
    }

    ask_another();
    counter = 0;

    dos::_setcursortype(dos::_NORMALCURSOR);
    restore_drive();
    if (choice[0] != 'Y') break;
  }
  normal_end();
}
