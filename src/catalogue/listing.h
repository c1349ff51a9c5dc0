// The catalogue as a list, for a shelf of disks: every entry the walk gives
// a row, all of them, with its DOS path, its stored date, time and size and
// its long name; as CSV rows (RFC 4180, UTF-8) or one JSON object a disk.
#pragma once
#include <cstdint>
#include <string>

#include "dos/dir.h"

enum class ListFormat { csv, json };

// The CSV header line, with its CR LF.
extern const char kListHeader[];

// Starts the list of one disk: the disk as named on the command line (host
// bytes) and its title (code page 437).
void list_begin(ListFormat format, const char* disk, const char* title);
// One entry, as the walk tells of it (WalkHooks::seen and left_out): the
// root (ff null), a file, the label, or a subdirectory as the walk goes
// into it, at its depth; with its attributes as letters (RHSVDA).
void list_entry(int depth, const dos::ffblk* ff);
// The disk's text, once its walk is over: its CSV rows, or its JSON line
// with the volume label (code page 437, "" for none), the file system's
// name, the free bytes and the count of entries the sleeve shows.
std::string list_end(const char* label, const std::string& filesystem, uint32_t free, int32_t count);
