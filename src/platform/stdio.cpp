// Output streams: not yet written; every open fails.
#include "platform/stdio.h"

namespace dos {

FILE* fopen(const char*, const char*) { return nullptr; }
int fprintf(FILE*, const char*, ...) { return 0; }
int fclose(FILE*) { return 0; }
int fcloseall() { return 0; }

}  // namespace dos
