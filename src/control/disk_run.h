// One disk of a command-line run: put in drive A (opened at its path, or
// read whole first where the run tells disks apart), given its title as the
// form's field would hold it, walked by the form's own pass steps, and its
// sleeve or its part of the list written to prn_choice.
#pragma once
#include <string>

#include "catalogue/listing.h"
#include "dos/host_io.h"

struct Options;
struct WalkHooks;

// The title every sleeve of the run gets (-t, UTF-8), before the first disk.
void set_run_title(const char* text);

// Reads a disk whole, as the run does to tell disks apart, a block device
// with its progress on the terminal; false when it holds none, and then
// *why says why. Given lies, a raw image is left where it lies, open
// there (read_disk).
bool read_whole(const char* disk, dos::image::Raw& out, dos::NoDisk* why, dos::AsItLies* lies = nullptr);
// The hash of a disk read whole: of the bytes --raw writes.
std::string disk_hash(const dos::image::Raw& disk);

// How a disk of the run is named and read: `disk` is its path; `shown`
// names it in the list and in messages (the path, or for --each the path
// and its number); `read` is the disk read whole already (taken), or null
// to read it as the run needs, and `hash` its hash when known; `number`,
// for --each, titles a disk that has no label after its drive and number.
struct DiskOfRun {
  const char* disk;
  std::string shown;
  dos::image::Raw* read = nullptr;
  std::string hash;  // of *read, when the run has it already
  unsigned number = 0;
};

// The disk's sleeve, or its part of the list (o.list); false, with its line
// on standard error, when it cannot be read or a directory of it cannot be
// entered.
bool sleeve_for(const Options& o, const DiskOfRun& d, const WalkHooks& hooks);
bool list_for(const Options& o, const DiskOfRun& d, const WalkHooks& hooks);
// The disk's label (--labels), or its part of the index (--index), which
// is written once every disk is in.
bool shelf_for(const Options& o, const DiskOfRun& d, const WalkHooks& hooks);

// The list's format that o.list names.
ListFormat list_format(const Options& o);

// True when the list's format tells disks apart (disks, json, html): each
// disk is then read whole and hashed.
bool list_tells_disks_apart(const Options& o);
