// The main loop's drive bookkeeping, free space and ways out.
#pragma once
#include <cstdint>

#include "dos/dir.h"

extern int cdrive;
extern char cpath[81];
extern char dpath[81];
extern int ndrive;
extern dos::dfree dfinfo;
extern uint32_t bytes_per_cluster;
extern uint32_t free_space;
extern char choice[2];
// Set when a sleeve of this run did not reach its port or file: the program
// then ends with status 1, whichever way it ends.
extern bool undelivered;

// bytes_per_cluster and free_space from dfinfo, with the 16-bit product of
// bytes per sector and sectors per cluster that DOS programs computed.
void compute_free_space();

[[noreturn]] int quit();
[[noreturn]] int normal_end();
