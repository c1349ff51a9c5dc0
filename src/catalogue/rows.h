// The catalogue: 200 fixed rows of text, and the file-row builder.
#pragma once
#include <cstdint>

#include "dos/dir.h"

constexpr int kRowCount = 200;
constexpr int kRowSize = 50;

extern char entries[kRowCount][kRowSize];
// Rows the walk has produced; it goes on counting past the table's 200 rows,
// which keep the first 200.
extern int32_t counter;

// Writes row `row` for a file and returns the next row's number
// (counter = add_files(counter, ff)). The date field is left blank when the
// entry the last search found has none (dos::found_dated()).
int32_t add_files(int32_t row, dos::ffblk file_info);
// "mm-dd-yy" into buffer, which takes 9 bytes.
void convert_date(uint16_t test, char* buffer);
