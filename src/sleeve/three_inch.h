// The 3-1/2 inch sleeve.
#pragma once
#include <cstdint>

void three_inch(const char* title, int32_t f_counter, int32_t free_space);
