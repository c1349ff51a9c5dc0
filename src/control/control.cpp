// The main loop's state, and quit: the way out through Esc.
#include "control/control.h"

#include "console/textbox.h"
#include "dos/conio.h"
#include "dos/session.h"

int cdrive;
char cpath[81];
char dpath[81];
int ndrive;
dos::dfree dfinfo;
uint32_t bytes_per_cluster;
uint32_t free_space;
char choice[2];
bool undelivered;

void compute_free_space() {
  // Widened before multiplying: only the product's low 16 bits are kept.
  bytes_per_cluster = static_cast<uint16_t>(uint32_t{dfinfo.df_bsec} * dfinfo.df_sclus);
  free_space = bytes_per_cluster * uint32_t{dfinfo.df_avail};
}

// Esc in the form: light grey on black, whole screen cleared, normal cursor.
// Both ways out end with status 1 after a sleeve that was not delivered.
int quit() {
  dos::_setcursortype(dos::_NORMALCURSOR);
  dos::window(1, 1, 80, 25);
  dos::textcolor(dos::LIGHTGRAY);
  dos::textbackground(dos::BLACK);
  dos::clrscr();
  dos::exit(undelivered ? 1 : 0);
}

// Any key but Y at the question: the screen cleared to black, the text colour
// still the question box's white, normal cursor.
int normal_end() {
  clear_window();
  dos::_setcursortype(dos::_NORMALCURSOR);
  dos::textbackground(dos::BLACK);
  dos::clrscr();
  dos::exit(undelivered ? 1 : 0);
}
