// Headless messages on standard error.
#include "dos/diag.h"

#include <cstdio>

#include "dos/session.h"

namespace dos {

void diag(const char* message) {
  if (!headless()) return;
  std::fprintf(stderr, "%s\n", message);
  std::fflush(stderr);
}

}  // namespace dos
