// The depth-first walk of the chosen disk into the catalogue.
#pragma once
#include "dos/dir.h"

// The depth of the directory show_dir works in: 0 at the root; -1 once the
// walk is over. Global, as all of the program's state.
extern int recursion;

// When set, a directory that cannot be entered is handed to it, once the
// user's drive and directory are back, instead of the messages, the key and
// the end of the program; it does not return (the command line's batch
// throws, to go on with the next disk).
using WalkFailure = void (*)(const char* d, const char* why);
extern WalkFailure walk_failure;

// When set, told of each entry as the walk gives it a row, in the rows'
// order: the root's header (ff null, depth 0), each file (depth that of its
// directory, 0 in the root), each subdirectory as the walk goes into it
// (depth its own, ff its entry in its parent). The entry's long name is
// dos::found_long_name() during the call.
using WalkSeen = void (*)(int depth, const dos::ffblk* ff);
extern WalkSeen walk_seen;

void scan_root(char* d);
void show_dir(char* d);
