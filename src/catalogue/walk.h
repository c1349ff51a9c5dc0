// The depth-first walk of the chosen disk into the catalogue.
#pragma once
#include "dos/dir.h"

// The depth of the directory show_dir works in: 0 at the root; -1 once the
// walk is over. Global, as all of the program's state.
extern int recursion;

// What a caller is told of as the walk goes, each when set.
struct WalkHooks {
  // Each entry as the walk gives it a row, in the rows' order: the root's
  // header (ff null, depth 0), each file (depth that of its directory, 0
  // in the root), each subdirectory as the walk goes into it (depth its
  // own, ff its entry in its parent). The entry's long name is
  // dos::found_long_name() during the call.
  void (*seen)(int depth, const dos::ffblk* ff) = nullptr;
  // Each entry of the root that the rows leave out, in its place among
  // the others (depth 0): the label first, then the hidden and system
  // files. With it set, the root is searched for every entry and the rows
  // are given the same files as the search the rows make (attribute 0);
  // without it, the root is searched as the rows search it. A
  // subdirectory leaves nothing out.
  void (*left_out)(int depth, const dos::ffblk* ff) = nullptr;
};

// The directory a walk could not enter, once show_dir has given -1: its
// name as show_dir had it (upper-cased: the root path, or a bare name),
// and, when the disk or the walk's depth gave one, the reason: where
// ("A:\NOX", "drive B") and its cause ("Permission denied").
struct WalkFailure {
  char directory[81];
  char where[1024];
  char cause[256];
};
extern WalkFailure walk_failure;

void scan_root(char* d, const WalkHooks* hooks = nullptr);
// 0 once every directory below d is in the catalogue; -1 when one cannot
// be entered (walk_failure says which), with the searches of the walk
// finished and the current directory wherever the walk stopped.
int show_dir(char* d, const WalkHooks* hooks = nullptr);
