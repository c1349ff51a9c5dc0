// The catalogue as a list, for a shelf of disks: every entry the walk
// meets, all of them, with its DOS path, its stored date, time and size,
// its long name and its attributes; as CSV rows (RFC 4180, UTF-8), one JSON
// object a disk, one CSV row a disk with what tells the disk apart, or a
// page to search in a browser (shelf_page).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "dos/dir.h"

enum class ListFormat {
  csv,    // a CSV row an entry
  json,   // a JSON line a disk, its entries in it
  disks,  // a CSV row a disk
  html,   // the shelf page: a section a disk, its entries under it
};

// The CSV header line, with its CR LF, of the entries' list.
extern const char kListHeader[];
// That of the disks' list.
extern const char kDisksHeader[];

// What the list says of a disk besides its entries.
struct DiskFacts {
  std::string label;  // the volume label, code page 437; "" for none
  std::string serial, filesystem;
  std::string format;    // what the disk was read from: "raw", "ImageDisk", ...
  std::string geometry;  // "80x2x18x512", "" unknown
  std::string sha256;    // of the disk's bytes as --raw writes them, "" for none
  std::string same_as;   // the run's first disk with that sha256 (host bytes), "" for none
  uint64_t capacity = 0;  // the bytes the file system holds in all
  uint64_t missing = 0;   // sectors the disk lacks
  uint32_t free = 0;      // as the sleeve figures it
  int32_t count = 0;      // the entries the sleeve shows
};

// What opens the list (CSV's header line, the page's head) and what
// closes it (the page's foot); "" where there is none.
std::string list_header(ListFormat format);
std::string list_footer(ListFormat format);
// Starts the list of one disk: the disk as named on the command line (host
// bytes) and its title (code page 437). With out, the CSV rows go to it in
// blocks of a megabyte as they fill, the rest from list_end; the caller
// takes them back where the walk gives up on the disk.
void list_begin(ListFormat format, const char* disk, const char* title,
                void (*out)(const std::string& block) = nullptr);
// One entry, as the walk tells of it (WalkHooks::seen and left_out): the
// root (ff null), a file, the label, or a subdirectory as the walk goes
// into it, at its depth; with its attributes as letters (RHSVDA).
void list_entry(int depth, const dos::ffblk* ff);
// The disk's text, once its walk is over: its CSV rows, its JSON line, its
// row of the disks, or its section of the page, as pieces to be written
// out one after the other.
std::vector<std::string> list_end(const DiskFacts& facts);
