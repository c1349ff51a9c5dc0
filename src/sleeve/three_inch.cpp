#include "sleeve/three_inch.h"

void three_inch(const char*, int32_t, int32_t) {}
int right_side() { return 0; }
