// The stream the sleeve goes out on: open from the main loop's opening of
// the chosen port or file to its close, null otherwise.
#include "sleeve/stream.h"

dos::FILE* prn_choice;
