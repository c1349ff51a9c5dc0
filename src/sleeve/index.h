// The shelf's index: every disk of the run with all of its entries, then
// every file name in alphabetical order with the disks that hold it.
#pragma once
#include <vector>

struct ShelfDisk;

// Writes the index of the disks into prn_choice as pages of PCL, each with
// the header and its number.
void write_index(const std::vector<ShelfDisk>& disks);
