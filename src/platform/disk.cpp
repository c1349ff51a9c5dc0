// The DOS disk calls over the drive table: not yet written.
#include "platform/dir.h"
#include "platform/drive.h"

namespace dos {

int getdisk() { return 2; }
int setdisk(int) { return 26; }
int getcurdir(int, char* directory) { directory[0] = 0; return 0; }
int chdir(const char*) { return -1; }
int findfirst(const char*, ffblk*, int) { return -1; }
int findnext(ffblk*) { return -1; }
void getdfree(unsigned char, dfree* df) { *df = dfree{0, 0, 0, 0}; }

void mount_from_environment() {}
void mount(int, std::unique_ptr<Drive>) {}
void unmount_all() {}
Drive* drive_at(int) { return nullptr; }
int create_dos_file(const char*) { return -1; }
std::unique_ptr<Drive> open_host_directory(const char*) { return nullptr; }

}  // namespace dos
