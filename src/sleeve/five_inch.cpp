#include "sleeve/five_inch.h"

void five_inch(const char*, int32_t, int32_t) {}
int right_side5() { return 0; }
