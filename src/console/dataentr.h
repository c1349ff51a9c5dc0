// The line editor of the form's free-text fields.
#pragma once

// An empty cell of a field, as the form draws it and the editor leaves it.
constexpr unsigned char kFill = 0xB2;
// Draws n empty cells at the cursor.
void fill_field(int n);

int read_line(char* buffer, int n);
int delstring(char* string, int pos, int max);
