#include "sleeve/stream.h"

dos::FILE* prn_choice;
