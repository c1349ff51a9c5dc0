// A volume: the file system on the disk in a drive, read through one small
// interface, and the table of probes that finds which file system a disk
// holds. A host directory is one kind of volume and a FAT disk another;
// each kind is one file with its probe, and one row of kFileSystems
// (volumes.cpp), tried in order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/drive/entry.h"
#include "platform/drive/source.h"

namespace dos {

// A file being written. The bytes go to a temporary file beside it, which
// takes the file's name (keeping an old file's permissions) only when
// commit succeeds; dropped without a commit, it leaves the old file, or no
// file, as it was.
class NewFile {
 public:
  virtual ~NewFile() = default;
  virtual int fd() const = 0;  // open for writing
  // Closes the file and puts it in place; false, with errno set, when a
  // byte may be missing or it could not be put there, and then nothing has
  // changed (for a file written in place: the old bytes may be gone).
  virtual bool commit() = 0;
  // Null when the file replaces the old one whole; else why it will be
  // written over the old file in place, decided before any byte is written.
  virtual const char* in_place() const { return nullptr; }
  // True when the bytes go to a file of the program's own until the commit,
  // which may be cut back to an earlier length and written on from there.
  virtual bool takes_back() const { return false; }
  // Told of n bytes just written at offset at: a file that is synced at
  // the commit starts them on their way to the disk now, so that the
  // commit waits for little.
  virtual void written(uint64_t /*at*/, size_t /*n*/) {}
};

// The entries of one directory as a volume keeps them, in list()'s order,
// which a search reads in place for as long as it holds them: nothing of
// them changes meanwhile.
class Entries {
 public:
  virtual ~Entries() = default;
  virtual size_t size() const = 0;
  // Entry i, into out.
  virtual void get(size_t i, EntryRef& out) const = 0;
};

// Entries that list() gave.
class ListedEntries final : public Entries {
 public:
  std::vector<DirEntry> list;
  size_t size() const override { return list.size(); }
  void get(size_t i, EntryRef& out) const override {
    const DirEntry& e = list[i];
    out = {e.name, e.attrib, e.ftime, e.fdate, e.fsize, e.long_name, e.dated};
  }
};

class Volume {
 public:
  virtual ~Volume() = default;
  // The file system's name, as a catalogue names it: "FAT12", "host".
  virtual std::string filesystem() const = 0;
  // The entries of a directory in the disk's own order (for a subdirectory
  // of a FAT disk or a host directory "." and ".." first), volume labels
  // left out: what findfirst and findnext go through. False when the
  // directory cannot be read or entered.
  virtual bool list(const DirPath& dir, std::vector<DirEntry>& out) = 0;
  // As list(), for a walk's steps: hint is what an earlier call gave for a
  // directory next to dir (dir itself, its parent or a subdirectory), or 0;
  // it becomes the hint for dir (0 on failure, or from a volume that takes
  // no hints). A volume that keeps those directories can then skip
  // resolving dir from the root. With out null, only checks that dir can
  // be listed.
  virtual bool list_near(const DirPath& dir, std::vector<DirEntry>* out, uint64_t& hint) {
    hint = 0;
    std::vector<DirEntry> scratch;
    return list(dir, out ? *out : scratch);
  }
  // As list_near(), the entries as the volume keeps them, or null; a
  // volume that keeps none gives list()'s.
  virtual std::shared_ptr<const Entries> entries_near(const DirPath& dir, uint64_t& hint) {
    auto e = std::make_shared<ListedEntries>();
    if (!list_near(dir, &e->list, hint)) return nullptr;
    return e;
  }
  // The host's error number for the last list that failed because the host
  // refused it (a directory that cannot be read in full), else 0.
  virtual int error() const { return 0; }
  // The free-space record; false when the query fails.
  virtual bool free_space(dfree& out) = 0;
  // The volume's name as VOL shows it, in code page 437, trailing blanks
  // dropped; "" when the disk has none.
  virtual std::string label() { return ""; }
  // The label as an entry of the root, as a search for labels finds it:
  // its name as label() gives it, FA_LABEL among its attributes, and its
  // date where the file system keeps one. False when the disk has none.
  virtual bool label_entry(DirEntry& out) {
    std::string l = label();
    if (l.empty()) return false;
    out = DirEntry{};
    l.copy(out.name, sizeof out.name - 1);
    out.attrib = FA_LABEL;
    out.dated = false;
    return true;
  }
  // The volume's serial number as the file system writes it ("1A2B-3C4D"
  // for FAT); "" when it has none.
  virtual std::string serial() { return ""; }
  // Starts a file named as typed in an existing directory, to replace the
  // file of that name when committed; null when it cannot be created (an
  // invalid place, a directory of that name, a read-only file, a disk that
  // is never written).
  virtual std::unique_ptr<NewFile> create_file(const DirPath& dir, const char* name) {
    (void)dir, (void)name;
    return nullptr;
  }
  // Forgets whatever the volume remembers of the disk, so that the next
  // call reads it afresh; the disk calls call it whenever the current drive
  // is set.
  virtual void refresh() {}
};

// What a drive's path holds, as the probes look at it: a host directory,
// or a disk's bytes (a raw image or a device read where it lies, or a
// decoded image held in memory).
struct Medium {
  const char* path = nullptr;     // the host path
  bool directory = false;         // a host directory: path names it, no bytes
  std::unique_ptr<Source> bytes;  // else the disk's bytes; a probe that accepts takes them
};

// A file system a drive can read: its name (as --filesystem takes it: one
// lower-case word), and its probe, which opens a volume on the medium when
// it holds one of this file system (taking the bytes), else gives null and
// leaves the medium as it was.
struct FileSystem {
  const char* name;
  std::unique_ptr<Volume> (*probe)(Medium& m);
};

// Every file system, in the order they are tried.
extern const FileSystem kFileSystems[];
extern const size_t kFileSystemCount;

// The volume of the first file system whose probe accepts the medium; null
// when none does. Once a file system is chosen, a disk's bytes go to its
// probe alone (a host directory is still a host directory).
std::unique_ptr<Volume> open_volume(Medium& m);
// Chooses the file system of that name (any case) for every disk from now
// on; null chooses none, so that each is probed again. False for a name no
// file system has.
bool choose_file_system(const char* name);
// The names choose_file_system takes, separated by ", ".
std::string file_system_names();

// True when some file system's volume can be found on a decoded disk: the
// test by which the recogniser chooses among a container's members.
bool holds_volume(const image::Raw& disk);

}  // namespace dos
