// Output streams: not yet written; every stream opens and discards its bytes.
#include "platform/stdio.h"

namespace dos {

struct FILE {};

FILE* fopen(const char*, const char*) {
  static FILE sink;
  return &sink;
}
int fprintf(FILE*, const char*, ...) { return 0; }
int fclose(FILE*) { return 0; }
int fcloseall() { return 0; }

}  // namespace dos
