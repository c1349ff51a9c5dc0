// A host file written safely: beside its target under a hidden, unpredictable
// name and renamed over it when complete, or, where a replacement could not
// keep the old file as it was, collected in memory and written over it at
// the end. The form's files and the command line's outputs both come here.
#pragma once
#include <memory>
#include <string>

#include "platform/drive/drive.h"

namespace dos {

// Starts the file `name` in the directory open as dir_fd (the file keeps its
// own duplicate of dir_fd). The rule, decided here before a byte is written:
//   - a symbolic link, a directory or anything but a regular file is refused;
//   - an existing file that is read-only (no write permission bit at all, or
//     none for us as the system decides it, faccessat with AT_EACCESS) is
//     refused, also for root;
//   - an existing file is replaced (a new file renamed over it) when the
//     directory lets us create and rename there, the replacement keeps the
//     old owner and group (the file is ours, or we are root, and its group
//     is one of ours), and the file has no other hard links; its mode is
//     kept;
//   - otherwise it is written in place: the bytes are kept in memory and,
//     at the commit, written over the old file, which is cut to their length;
//     in_place() then says why;
//   - a new file is created under a temporary name and renamed into place,
//     never over a name that appeared meanwhile.
// Why a host file cannot be written: the file itself refuses it (by_file:
// what it is, "is a symbolic link", "is read-only"), or the system's reason.
struct NotWritten {
  bool by_file = false;
  std::string text;
};

// Null, with *why set to the reason, when the file cannot be written. The
// caller holds the fatal signals back (FatalSignalsHeld) while the file is
// made, till its hidden file is registered for a signal to remove.
std::unique_ptr<NewFile> create_host_file(int dir_fd, const std::string& name, NotWritten* why);

// Whether the file `name` in dir_fd, of the given mode, is read-only for us:
// the system says we may not write it (faccessat, AT_EACCESS), or, as DOS
// has it, it has no write bit at all (then even for root).
bool host_read_only(int dir_fd, const std::string& name, unsigned mode);

}  // namespace dos
