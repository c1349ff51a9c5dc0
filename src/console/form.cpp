#include "console/form.h"

#include "control/control.h"

char title[60];
char drive[2];
char size[2];
char destination[2];
char destination_file[32];

void get_data() { quit(); }
