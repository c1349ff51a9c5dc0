// The line editor of the form's free-text fields.
#pragma once

int read_line(char* buffer, int n);
int delstring(char* string, int pos, int max);
