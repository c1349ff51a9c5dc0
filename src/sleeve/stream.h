// The output stream every sleeve is written to.
#pragma once
#include "dos/stdio.h"

extern dos::FILE* prn_choice;
