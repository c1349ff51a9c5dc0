// Output names that number the disks of a run (--each): a "%d", "%3d" or
// "%03d" in the name is the disk's number, "%%" a percent sign; any other
// "%" stands for itself.
#pragma once
#include <string>

// True when the name holds a number's place.
bool numbered(const char* name);
// The name with the number n in each of its places.
std::string numbered_name(const char* name, unsigned n);
