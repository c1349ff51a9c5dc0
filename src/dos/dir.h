// The MS-DOS drive, directory and free-space calls, over the drive table.
// Drive numbers as DOS counts them: getdisk/setdisk 0 = A; getcurdir and
// getdfree 1 = A, 0 = the current drive. The attribute bits and the
// free-space record are the drives' own (platform/drive/entry.h); what the
// host adds to these calls is in drives.h.
#pragma once
#include <cstdint>

#include "platform/drive/entry.h"

namespace dos {

struct ffblk {
  char ff_reserved[21];  // the search's own state between findfirst and findnext
  uint8_t ff_attrib;
  uint16_t ff_ftime;
  uint16_t ff_fdate;
  int32_t ff_fsize;  // as DOS has it; the disk's size is these 32 bits unsigned
  char ff_name[13];
};

int getdisk();
int setdisk(int drive);
int getcurdir(int drive, char* directory);  // at most 64 characters written
int chdir(const char* path);
// A search returns the plain files; attrib adds the hidden, system and
// directory entries its bits name, and FA_LABEL the label, first, in the
// root.
int findfirst(const char* pattern, ffblk* ff, int attrib);
int findnext(ffblk* ff);
void getdfree(unsigned char drive, dfree* df);

}  // namespace dos
