// The entry form and its answers.
#pragma once

extern char title[60];
extern char drive[2];
extern char size[2];
extern char destination[2];
extern char destination_file[32];

void get_data();
