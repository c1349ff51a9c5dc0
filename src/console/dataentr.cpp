#include "console/dataentr.h"

int read_line(char* buffer, int) { buffer[0] = 0; return 0; }
int delstring(char*, int, int) { return 0; }
