#include "console/textbox.h"

void clear_window() {}
void textbox(int, int, int, int, int, const char*) {}
