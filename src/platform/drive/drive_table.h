// The drive table's own state, shared by the disk calls: which drives exist,
// which is current, and each drive's current directory.
#pragma once
#include <string_view>

#include "platform/drive/drive.h"

namespace dos {

struct DriveSlot {
  bool present = false;  // the letter exists (it may hold no disk)
  std::unique_ptr<Drive> drive;
  DirPath cwd;  // the drive's current directory
};

DriveSlot* slot_at(int drive);  // null for a letter that does not exist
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
