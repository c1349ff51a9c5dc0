// The output stream every sleeve is written to.
#pragma once
#include "platform/stdio.h"

extern dos::FILE* prn_choice;
