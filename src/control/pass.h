// The steps of one pass that the form and the command line share.
#pragma once

// Every catalogue row emptied.
void empty_catalogue();
struct WalkHooks;

// The chosen drive's root made current (the user's drive and directory
// remembered first), the walk of its disk into the catalogue, its free space:
// 0; -1 when a directory of it cannot be entered (walk_failure says which),
// and then no free space is read.
int catalogue_disk(const WalkHooks* hooks = nullptr);
// The form's way out when a directory of the chosen disk cannot be entered:
// the user's drive and directory put back, three lines on the standard
// output, a key, exit status 1.
[[noreturn]] void cannot_enter();
// The sleeve of the chosen size, from the catalogue, into prn_choice.
void write_sleeve();
// The user's drive and directory put back.
void restore_drive();
