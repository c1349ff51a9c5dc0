// The 5-1/4 inch sleeve: a front panel of 44 lines and a lower panel of 54,
// each with two columns of rows; no extra-files box.
#include "sleeve/five_inch.h"

#include "catalogue/rows.h"
#include "sleeve/stream.h"

namespace {

// The right fold, the flap and the outer edge of a front-panel line.
int right_side5() {
  dos::fprintf(prn_choice, "\033&a111C");
  dos::fprintf(prn_choice, ".          |\r\n");
  return 0;
}

}  // namespace

void five_inch(const char* title, int32_t f_counter, int32_t free_space) {
  dos::fprintf(prn_choice, "\033(s16.67H");
  dos::fprintf(prn_choice, "\033&l12D");

  // Top rule: columns 8 to 121.
  dos::fprintf(prn_choice, "        ");
  dos::fprintf(prn_choice,
               "_______________________________________________________________________________"
               "___________________________________");
  dos::fprintf(prn_choice, "\n\r\n\r");

  dos::fprintf(prn_choice, "       |          .");
  dos::fprintf(prn_choice, "\033&a32C");
  dos::fprintf(prn_choice, "\033(s3B");
  dos::fprintf(prn_choice, "%s", title);
  dos::fprintf(prn_choice, "\033(s0B");
  right_side5();

  dos::fprintf(prn_choice, "\033(s6V");
  dos::fprintf(prn_choice, "       |          .");
  dos::fprintf(prn_choice, "\033&a31C");
  dos::fprintf(prn_choice, " Files on this disk: %9d", f_counter - 1);
  dos::fprintf(prn_choice, "\033&a76C");
  dos::fprintf(prn_choice, "Bytes free: %7ld", static_cast<long>(free_space));
  right_side5();

  for (int i = 0; i < 44; ++i) {
    dos::fprintf(prn_choice, "       |          .");
    dos::fprintf(prn_choice, "\033&a32C");
    dos::fprintf(prn_choice, "%s", entries[i]);
    dos::fprintf(prn_choice, "\033&a66C");
    dos::fprintf(prn_choice, "%s", entries[i + 44]);
    right_side5();
  }

  // The fold line: dots in the even columns 18 to 110.
  dos::fprintf(prn_choice,
               "        __________. . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . "
               ". . . . . . . . . . . . . . . . __________\n\r\n");

  for (int i = 0; i < 54; ++i) {
    dos::fprintf(prn_choice, "                  |");
    dos::fprintf(prn_choice, "\033&a32C");
    dos::fprintf(prn_choice, "%s", entries[88 + i]);
    dos::fprintf(prn_choice, "\033&a66C");
    dos::fprintf(prn_choice, "%s", entries[142 + i]);
    dos::fprintf(prn_choice, "\033&a111C");
    dos::fprintf(prn_choice, "|\r\n");
  }

  // Bottom rule: columns 19 to 110.
  dos::fprintf(prn_choice, "                   ");
  dos::fprintf(prn_choice,
               "____________________________________________________________________________________________");
  dos::fprintf(prn_choice, "\r\n\n");

  dos::fprintf(prn_choice,
               "                                              CUT ON SOLID LINES, FOLD BACK ON DOTTED LINES.\r\n");
  dos::fprintf(prn_choice, "                                                       TAPE OR GLUE FLAPS TO BACK.");
  dos::fprintf(prn_choice, "\033E");
}
