// The 3-1/2 inch sleeve: a front panel of 42 lines with two columns of rows,
// a lower panel of 44 rows, and beside it the extra-files box for up to 44
// more, to be cut out and slipped inside the sleeve.
#include "sleeve/three_inch.h"

#include "catalogue/rows.h"
#include "sleeve/stream.h"

namespace {

// The right fold, the flap and the outer edge of a front-panel line.
int right_side() {
  dos::fprintf(prn_choice, "\033&a80C");
  dos::fprintf(prn_choice, ".          |\r\n");
  return 0;
}

}  // namespace

void three_inch(const char* title, int32_t f_counter, int32_t free_space) {
  dos::fprintf(prn_choice, "\033(s16.67H");
  dos::fprintf(prn_choice, "\033&l12D");

  // Top rule: columns 8 to 90.
  dos::fprintf(prn_choice, "        ");
  dos::fprintf(prn_choice, "___________________________________________________________________________________");
  dos::fprintf(prn_choice, "\n\r\r\n");

  dos::fprintf(prn_choice, "       |          . ");
  dos::fprintf(prn_choice, "\033(s3B");
  dos::fprintf(prn_choice, "%s", title);
  dos::fprintf(prn_choice, "\033(s0B");
  right_side();

  dos::fprintf(prn_choice, "\033(s6V");
  dos::fprintf(prn_choice, "       |          .");
  dos::fprintf(prn_choice, " Files on this disk: %9d", f_counter - 1);
  dos::fprintf(prn_choice, "\033&a60C");
  dos::fprintf(prn_choice, "Bytes free: %7ld", static_cast<long>(free_space));
  right_side();

  for (int i = 0; i < 42; ++i) {
    dos::fprintf(prn_choice, "       |          . ");
    dos::fprintf(prn_choice, "%s", entries[i]);
    dos::fprintf(prn_choice, "\033&a49C");
    dos::fprintf(prn_choice, "|");
    dos::fprintf(prn_choice, "%s", entries[i + 42]);
    right_side();
  }

  // The fold line, with the heading over the extra-files box.
  dos::fprintf(prn_choice,
               "        __________. . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . "
               ".__________   EXTRA FILES (IF ANY) LISTED BELOW\n\r\n");

  for (int i = 0; i < 44; ++i) {
    dos::fprintf(prn_choice, "                  |");
    dos::fprintf(prn_choice, "\033&a34C");
    dos::fprintf(prn_choice, "%s", entries[84 + i]);
    dos::fprintf(prn_choice, "\033&a80C");
    dos::fprintf(prn_choice, "|");
    if (entries[128 + i][0] != '\0') {
      dos::fprintf(prn_choice, "\033&a85C");
      dos::fprintf(prn_choice, "| %s |", entries[128 + i]);
    }
    dos::fprintf(prn_choice, "\r\n");
  }

  // Bottom rule: columns 19 to 79.
  dos::fprintf(prn_choice, "                   ");
  dos::fprintf(prn_choice, "_____________________________________________________________");
  dos::fprintf(prn_choice, "\r\n\n");

  dos::fprintf(prn_choice, "                             CUT ON SOLID LINES, FOLD BACK ON DOTTED LINES.\r\n");
  dos::fprintf(prn_choice, "                                      TAPE OR GLUE FLAPS TO BACK.\r\n\n");
  dos::fprintf(prn_choice,
               "             CUT OUT EXTRA FILES ON RIGHT (IF ANY) AND SLIP INSIDE SLEEVE WITH DISKETTE.");
  dos::fprintf(prn_choice, "\033E");
}
