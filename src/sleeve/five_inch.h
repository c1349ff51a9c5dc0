// The 5-1/4 inch sleeve.
#pragma once
#include <cstdint>

void five_inch(const char* title, int32_t f_counter, int32_t free_space);
