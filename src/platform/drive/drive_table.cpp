// The drive table: what each letter maps to. A mapped path is opened when
// its drive is first used, and again when what lies there has changed.
#include "platform/drive/drive_table.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/drive/disk_file.h"
#include "platform/drive/shortname.h"

namespace dos {

namespace {

struct Table {
  std::array<DriveSlot, kDrives> slots;
  int current = 2;
  std::vector<DirEntry> scratch;
};

Table& table() {
  static Table t;
  return t;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// What stat found at a path (st, when err is 0).
HostSeen seen_in(int err, const struct stat& st) {
  HostSeen h;
  if (err) {
    h.err = err;
    return h;
  }
  h.dev = st.st_dev;
  h.ino = st.st_ino;
  if (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode)) {
    h.rdev = st.st_rdev;  // a changed floppy in it is the drive's own refresh
  } else if (!S_ISDIR(st.st_mode)) {
    h.size = st.st_size;
    h.mtime_s = st.st_mtim.tv_sec;
    h.mtime_ns = st.st_mtim.tv_nsec;
  }
  return h;
}

// stat's error for path, 0 when st holds what lies there.
int stat_of(const char* path, struct stat& st) { return ::stat(path, &st) == 0 ? 0 : errno; }

HostSeen look(const std::string& path) {
  struct stat st;
  return seen_in(stat_of(path.c_str(), st), st);
}

// Opens what lies at the slot's path now, as a new disk.
void open_slot(DriveSlot& s) {
  // What lies there is seen before the open, so a change in between is seen
  // next time.
  struct stat st;
  int err = stat_of(s.path.c_str(), st);
  s.seen = seen_in(err, st);
  NoDisk why;
  s.drive = open_disk(s.path.c_str(), err, st, &why);
  s.cwd.clear();
  s.opened = true;
  // A refusal is told once, not again while the same reason holds.
  if (!s.drive && s.named && why.text != s.why) s.named(s.path, why);
  s.why = s.drive ? "" : why.text;
}

}  // namespace

std::unique_ptr<Volume> open_drive(const char* path, NoDisk* why) {
  struct stat st;
  return open_disk(path, stat_of(path, st), st, why);
}

std::string default_floppy(int drive, const std::string& dev) {
  if (drive != 0 && drive != 1) return "";
  return dev + (drive == 0 ? "/fd0" : "/fd1");
}

DriveSlot* slot_at(int drive) {
  if (drive < 0 || drive >= kDrives) return nullptr;
  DriveSlot& s = table().slots[drive];
  return s.present ? &s : nullptr;
}

Volume* slot_drive(DriveSlot& s) {
  if (!s.opened) {
    open_slot(s);
    s.stale = false;
  } else if (s.stale) {
    s.stale = false;
    // A device without a disk is tried again: one may have been put in.
    if (!s.path.empty() && (!(look(s.path) == s.seen) || (!s.drive && s.seen.rdev))) {
      open_slot(s);
    } else if (s.drive) {
      s.drive->refresh();
    }
  }
  return s.drive.get();
}

void refresh_drives() {
  for (DriveSlot& s : table().slots) s.stale = true;
}

int current_drive() { return table().current; }
void set_current_drive(int drive) { table().current = drive; }

void mount(int drive, std::unique_ptr<Volume> d) {
  if (drive < 0 || drive >= kDrives) return;
  DriveSlot& s = table().slots[drive];
  s = DriveSlot{};
  s.present = true;
  s.drive = std::move(d);
}

void mount_path(int drive, const std::string& path, DriveRefused named) {
  if (drive < 0 || drive >= kDrives) return;
  DriveSlot& s = table().slots[drive];
  s = DriveSlot{};
  s.present = true;
  s.path = path;
  s.named = named;
  s.opened = false;
}

bool named_drive(int drive) {
  DriveSlot* s = slot_at(drive);
  return s && s->named != nullptr;
}

void unmount_all() {
  for (DriveSlot& s : table().slots) s = DriveSlot{};
  table().current = 2;
}

Volume* drive_at(int drive) {
  DriveSlot* s = slot_at(drive);
  return s ? slot_drive(*s) : nullptr;
}

std::string drive_variable(int drive) { return std::string("FLOPPYJACKET_") + static_cast<char>('A' + drive); }

bool resolve_dir(std::string_view path, int& drive, DirPath& out) {
  Table& t = table();
  drive = t.current;
  if (path.size() >= 2 && path[1] == ':') {
    drive = dos_upper(static_cast<unsigned char>(path[0])) - 'A';
    path.remove_prefix(2);
  }
  DriveSlot* s = slot_at(drive);
  Volume* d = s ? slot_drive(*s) : nullptr;
  if (!d) return false;
  if (!path.empty() && is_separator(path[0])) {
    out.clear();
  } else {
    out = s->cwd;
  }
  char part[64];
  while (!path.empty()) {
    size_t n = 0;
    while (n < path.size() && !is_separator(path[n])) ++n;
    std::string_view comp = path.substr(0, n);
    path.remove_prefix(n < path.size() ? n + 1 : n);
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      if (out.empty()) return false;
      out.pop_back();
      continue;
    }
    if (comp.size() >= sizeof part) return false;
    std::memcpy(part, comp.data(), comp.size());
    part[comp.size()] = 0;
    if (!d->list(out, t.scratch)) return false;
    const DirEntry* found = nullptr;
    for (const DirEntry& e : t.scratch)
      if ((e.attrib & FA_DIREC) && e.name[0] != '.' && same_dos_name(e.name, part)) {
        found = &e;
        break;
      }
    if (!found) return false;
    out.emplace_back(found->name);
  }
  return true;
}

std::unique_ptr<NewFile> create_dos_file(const char* dos_path) {
  std::string_view path(dos_path);
  size_t cut = path.find_last_of("\\/");
  std::string_view dir_part, name;
  if (cut == std::string_view::npos) {
    size_t colon = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    dir_part = path.substr(0, colon);
    name = path.substr(colon);
  } else {
    dir_part = path.substr(0, cut + 1);
    name = path.substr(cut + 1);
  }
  ShortName short_name;
  if (!dos_file_name(name, short_name)) return nullptr;
  int drive;
  DirPath dir;
  if (!resolve_dir(dir_part, drive, dir)) return nullptr;
  return drive_at(drive)->create_file(dir, short_name.data());
}

}  // namespace dos
