// The drive table's own state, shared by the disk calls: which drives exist,
// which is current, and each drive's current directory.
#pragma once
#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/drive/drive.h"

namespace dos {

// What lay at a drive's host path when it was opened: a file is the same
// disk while its device, inode, size and modification time stay; a
// directory or a device while it is the same one.
struct HostSeen {
  int err = 0;  // stat's error; the rest is zero then
  dev_t dev = 0;
  ino_t ino = 0;
  dev_t rdev = 0;
  off_t size = 0;
  long mtime_s = 0, mtime_ns = 0;
  bool operator==(const HostSeen&) const = default;
};

struct DriveSlot {
  bool present = false;  // the letter exists (it may hold no disk)
  std::unique_ptr<Volume> drive;  // the volume on the disk in it
  DirPath cwd;  // the drive's current directory
  std::string path;     // the host path it maps, "" for a drive mounted as is
  DriveRefused named = nullptr;  // a variable named the path: its refusals are told there
  bool opened = true;   // the path has been opened
  bool stale = false;   // refreshed before its next use
  HostSeen seen;        // what lay at the path when it was opened
  std::string why;      // why it holds no disk, as last told
};

DriveSlot* slot_at(int drive);  // null for a letter that does not exist
// The slot's drive, opened or refreshed first when that is due; null when
// it holds no disk.
Volume* slot_drive(DriveSlot& s);
int current_drive();
void set_current_drive(int drive);

// Resolves a DOS directory path: an optional drive letter and colon, then
// components separated by "\" or "/", from the root when it begins with a
// separator, else from that drive's current directory. "." stays, ".."
// goes up and fails at the root; other components match a directory's
// short name whatever the case. False when the drive holds no disk or a
// component is not a directory there. The result is not checked for being
// readable itself.
bool resolve_dir(std::string_view path, int& drive, DirPath& out);

}  // namespace dos
