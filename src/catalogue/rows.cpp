#include "catalogue/rows.h"

char entries[kRowCount][kRowSize];
int32_t counter;

int32_t add_files(int32_t counter, dos::ffblk) { return counter + 1; }
void convert_date(uint16_t, char* buffer) { buffer[0] = 0; }
