// The catalogue table and the file rows.
#include "catalogue/rows.h"

#include <cstdio>
#include <cstring>

#include "dos/drives.h"

char entries[kRowCount][kRowSize];
int32_t counter;

// Name right-aligned in 12 columns, date in 8, size in 7; a longer text is
// written whole and moves the rest to the right. Past the table's last row
// nothing is written, but the row still counts.
int32_t add_files(int32_t row, dos::ffblk file_info) {
  if (row >= 0 && row < kRowCount) {
    char buffer[9] = "";  // "mm-dd-yy", or blank for a file system without dates
    if (dos::found_dated()) convert_date(file_info.ff_fdate, buffer);
    char name[sizeof file_info.ff_name + 1];
    std::memcpy(name, file_info.ff_name, sizeof file_info.ff_name);
    name[sizeof file_info.ff_name] = 0;
    // The record's 32 bits are the disk's unsigned size.
    std::snprintf(entries[row], kRowSize, "%12s %8s %7lu", name, buffer,
                  static_cast<unsigned long>(static_cast<uint32_t>(file_info.ff_fsize)));
  }
  return row + 1;
}

// mm-dd-yy from a packed DOS date, the year in two digits as DOS's DIR
// printed it (00 for 2000, 07 for 2107); fields are printed as stored,
// valid or not.
void convert_date(uint16_t test, char* buffer) {
  unsigned day = test & 0x1F;
  unsigned month = test >> 5 & 0x0F;
  unsigned year = ((test >> 9) + 80) % 100;
  std::snprintf(buffer, 9, "%02u-%02u-%02u", month, day, year);
}
