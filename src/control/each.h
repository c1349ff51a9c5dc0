// --each: one drive fed a stack of disks, read again after each is done,
// for as long as the user at the terminal goes on.
#pragma once

struct Options;

// Runs the stack through o.disks[0]; returns the exit status: 0 when every
// disk was done, 1 when one was not, 2 without a terminal to ask on, 130
// after Ctrl-C (what was done till then kept).
int each_disk(const Options& o);
