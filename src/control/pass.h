// The steps of one pass that the form and the command line share.
#pragma once

// Every catalogue row emptied.
void empty_catalogue();
// The chosen drive's root made current (the user's drive and directory
// remembered first), the walk of its disk into the catalogue, its free space.
void catalogue_disk();
// The sleeve of the chosen size, from the catalogue, into prn_choice.
void write_sleeve();
// The user's drive and directory put back.
void restore_drive();
