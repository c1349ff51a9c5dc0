// The drive table: what each letter maps to, from the environment.
#include "platform/drive/drive_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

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

}  // namespace

std::unique_ptr<Drive> open_drive(const char* path, std::string* why) {
  std::unique_ptr<Drive> d = open_host_directory(path);
  return d ? std::move(d) : open_fat_image(path, why);
}

DriveSlot* slot_at(int drive) {
  if (drive < 0 || drive >= kDrives) return nullptr;
  DriveSlot& s = table().slots[drive];
  return s.present ? &s : nullptr;
}

int current_drive() { return table().current; }
void set_current_drive(int drive) { table().current = drive; }

void mount(int drive, std::unique_ptr<Drive> d) {
  if (drive < 0 || drive >= kDrives) return;
  DriveSlot& s = table().slots[drive];
  s.present = true;
  s.drive = std::move(d);
  s.cwd.clear();
}

void unmount_all() {
  for (DriveSlot& s : table().slots) s = DriveSlot{};
  table().current = 2;
}

Drive* drive_at(int drive) {
  DriveSlot* s = slot_at(drive);
  return s ? s->drive.get() : nullptr;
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
  if (!s || !s->drive) return false;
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
    if (!s->drive->list(out, t.scratch)) return false;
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
