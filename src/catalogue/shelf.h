// The run's disks as the shelf's outputs need them (the labels, the index):
// each disk's title, label, file system, free space and count, and every
// entry the walk gives it, all of them, in the walk's order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "dos/dir.h"

struct ShelfEntry {
  std::string path;  // the DOS path, code page 437: "\GAMES\DOOM.EXE"
  std::string name;  // the last name of it: "DOOM.EXE"
  bool dir = false;
  uint32_t size = 0;  // as the disk stores it; 0 for a directory
  bool dated = false;  // false where the file system keeps no dates
  uint16_t date = 0, time = 0;  // as DOS stores them
};

struct ShelfDisk {
  std::string disk;  // the DISK as named, in code page 437, control bytes as '_'
  std::string title, label, filesystem;  // code page 437; label "" for none
  uint32_t free = 0;
  int32_t count = 0;  // the sleeve's "Files on this disk"
  std::vector<ShelfEntry> entries;  // the root's header left out
};

// The disks of the run done so far, in the order given.
extern std::vector<ShelfDisk> shelf;

// Starts a disk: what a walk the last disk gave up on left behind is dropped.
void shelf_disk_begin();
// One entry, as the walk tells of it (WalkHooks::seen).
void shelf_entry(int depth, const dos::ffblk* ff);
// The disk's walk is over: it joins the shelf with what the batch read of it.
const ShelfDisk& shelf_disk_end(const char* disk, const char* title, const std::string& label,
                                const std::string& filesystem, uint32_t free, int32_t count);
// Text for a printer: a control byte, which could start a command, as '_'.
std::string printable(std::string text);
