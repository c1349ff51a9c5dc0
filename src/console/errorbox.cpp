#include "console/errorbox.h"

char save[1000];

int error_message(const char*) { return 0; }
