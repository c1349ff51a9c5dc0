// The DOS disk calls over the drive table. A directory search holds its
// directory's entries as the drive keeps them, read in place, in a search
// slot; the record's reserved bytes name the slot, so a search goes on from
// where it stood whatever other searches ran meanwhile.
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dir.h"
#include "dos/drives.h"
#include "platform/drive/drive_table.h"
#include "platform/drive/fs/cpm.h"
#include "dos/session.h"
#include "platform/drive/shortname.h"

namespace dos {

namespace {

constexpr uint32_t kMagic = 0x53464a46;  // "FJFS"

struct Search {
  bool live = false;
  uint32_t serial = 0;
  std::shared_ptr<const Entries> entries;
  size_t count = 0;  // of entries
  size_t next = 0;   // the next entry the search returns, or count
  EntryRef found{};  // that entry
  char pattern[11];  // the name and extension template
  bool every = false;  // the template matches every name
  uint8_t hide = 0;    // attribute bits of the entries left out
  bool with_label = false;  // the label comes first
  DirEntry label;
};

struct Handle {
  uint32_t magic;
  uint32_t slot;
  uint32_t serial;
};
static_assert(sizeof(Handle) <= sizeof(ffblk::ff_reserved));

// As many slots as searches run at once (a walk holds one per level), and
// the slots of finished searches for the next ones.
struct Searches {
  std::vector<Search> slots;
  std::vector<uint32_t> spare;
  uint32_t serial = 0;
};

Searches& searches() {
  static Searches s;
  return s;
}

// A slot for a new search.
uint32_t take_slot() {
  Searches& s = searches();
  if (!s.spare.empty()) {
    uint32_t i = s.spare.back();
    s.spare.pop_back();
    return i;
  }
  s.slots.emplace_back();
  return static_cast<uint32_t>(s.slots.size() - 1);
}

// The search a record names, when it is still running.
Search* running(const ffblk* ff, uint32_t& slot) {
  Handle h;
  std::memcpy(&h, ff->ff_reserved, sizeof h);
  Searches& all = searches();
  if (h.magic != kMagic || h.slot >= all.slots.size()) return nullptr;
  Search& s = all.slots[h.slot];
  if (!s.live || s.serial != h.serial) return nullptr;
  slot = h.slot;
  return &s;
}

void give_back(uint32_t slot) {
  Search& s = searches().slots[slot];
  s.live = false;
  s.entries.reset();  // the drive may read its next directory into them
  searches().spare.push_back(slot);
}

// What each drive gave for its current directory (see Drive::list_near),
// and which drive gave it.
std::array<uint64_t, kDrives> cwd_hint{};
std::array<const Volume*, kDrives> hint_from{};

// Why the last chdir failed, when the disk gave a cause.
ChdirFailure failure;

void note_failure(Volume* d, int drive, const DirPath& dir, const char* name) {
  failure = {};
  int err = d ? d->error() : 0;
  if (err == 0) return;
  std::string path;
  for (const std::string& c : dir) path += c + '\\';
  if (name) path += name;
  if (!path.empty() && path.back() == '\\') path.pop_back();
  if (path.size() > 900) path = "..." + path.substr(path.size() - 900);
  failure.where = static_cast<char>('A' + drive);
  failure.where += ":\\" + path;
  failure.cause = std::strerror(err);
}

// A chdir that found no disk in A: or B:, which no variable maps: how to
// put one there.
void note_no_disk(int drive) {
  failure = {};
  DriveSlot* s = slot_at(drive);
  if (drive > 1 || !s || named_drive(drive) || slot_drive(*s)) return;
  failure.where = std::string("drive ") + static_cast<char>('A' + drive);
  failure.cause = "has no disk; name one with " + drive_variable(drive) + "=DIR|IMAGE|DEVICE";
}

// A drive variable whose path holds no disk, said once the screen is back.
void tell_refused(const std::string& path, const NoDisk& why) {
  std::string m = "floppyjacket: " + path + ": " + why.text + "; the drive has no disk.\n";
  tell_after_screen(m);
}

// The 11-character name and extension template of a wildcard pattern.
void make_template(std::string_view pattern, char t[11]) {
  std::memset(t, ' ', 11);
  size_t dot = pattern.find('.');
  std::string_view parts[2] = {pattern.substr(0, dot),
                               dot == std::string_view::npos ? std::string_view() : pattern.substr(dot + 1)};
  for (int p = 0; p < 2; ++p) {
    char* field = t + (p ? 8 : 0);
    int width = p ? 3 : 8;
    for (int i = 0; i < width && i < static_cast<int>(parts[p].size()); ++i) {
      if (parts[p][i] == '*') {
        std::memset(field + i, '?', width - i);
        break;
      }
      field[i] = static_cast<char>(dos_upper(static_cast<unsigned char>(parts[p][i])));
    }
  }
}

// Whether a template matches every name.
bool every_name(const char t[11]) {
  bool all = true;
  for (int i = 0; i < 11; ++i) all = all && t[i] == '?';
  return all;
}

bool matches(const char t[11], bool all, const char* name) {
  if (all || name[0] == '.') return all;
  char n[11];
  std::memset(n, ' ', 11);
  const char* dot = std::strchr(name, '.');
  size_t len = dot ? static_cast<size_t>(dot - name) : std::strlen(name);
  std::memcpy(n, name, len < 8 ? len : 8);
  if (dot) {
    size_t el = std::strlen(dot + 1);
    std::memcpy(n + 8, dot + 1, el < 3 ? el : 3);
  }
  for (int i = 0; i < 11; ++i)
    if (t[i] != '?' && dos_upper(static_cast<unsigned char>(t[i])) != dos_upper(static_cast<unsigned char>(n[i])))
      return false;
  return true;
}

// The long name of the entry found last, where it lies: in the entries
// found_in holds, or in found_label for a label (its search keeps no
// copy); and whether the entry has a date.
std::string_view found_long = "";
std::shared_ptr<const Entries> found_in;
std::string found_label;
bool found_with_date = true;

// The record of an entry of entries; of the label when entries is null.
void fill(ffblk* ff, const EntryRef& e, const std::shared_ptr<const Entries>* entries) {
  ff->ff_attrib = e.attrib;
  ff->ff_ftime = e.ftime;
  ff->ff_fdate = e.fdate;
  ff->ff_fsize = static_cast<int32_t>(e.fsize);  // the disk's 32 bits, signed as DOS has them
  std::memcpy(ff->ff_name, e.name, sizeof ff->ff_name);
  if (!entries) {
    found_label = e.long_name;
    found_long = found_label;
  } else {
    if (found_in != *entries) found_in = *entries;
    found_long = e.long_name.empty() ? "" : e.long_name;
  }
  found_with_date = e.dated;
}

// The search's next entry from at on that it returns, or the end.
void skip_to_match(Search& s, size_t at) {
  for (; at < s.count; ++at) {
    s.entries->get(at, s.found);
    if (!(s.found.attrib & (s.hide | FA_LABEL)) && matches(s.pattern, s.every, s.found.name)) break;
  }
  s.next = at;
}

// Drive number as getcurdir and getdfree count them: 0 current, 1 = A.
DriveSlot* numbered(int drive) { return slot_at(drive == 0 ? current_drive() : drive - 1); }

}  // namespace

int getdisk() { return current_drive(); }

int setdisk(int drive) {
  show_screen();  // a changed disk is read afresh, at its next use
  if (slot_at(drive)) {
    set_current_drive(drive);
    refresh_drives();
  }
  return kDrives;
}

int getcurdir(int drive, char* directory) {
  directory[0] = 0;
  DriveSlot* s = numbered(drive);
  // The directory the drive keeps, read without the disk, as DOS keeps it:
  // one not opened yet is at its root; one opened without a disk has none.
  if (!s || (s->opened && !s->drive)) return -1;
  std::string path;
  for (const std::string& c : s->cwd) {
    if (!path.empty()) path += '\\';
    path += c;
  }
  if (path.size() >= 64) return -1;  // deeper than DOS can name
  std::memcpy(directory, path.c_str(), path.size() + 1);
  return 0;
}

int chdir(const char* path) {
  show_screen();  // reading a disk may take a while
  // The walk's steps, into a subdirectory of the current directory and back
  // to its parent, go from what the drive holds of the current directory.
  int drive = current_drive();
  DriveSlot* s = slot_at(drive);
  Volume* d = s ? slot_drive(*s) : nullptr;
  std::string_view p(path);
  if (d && cwd_hint[drive] != 0 && hint_from[drive] == d && !p.empty() && p.size() <= 12 &&
      p.find_first_of("\\/:") == std::string_view::npos && p != ".") {
    if (p == "..") {
      if (s->cwd.empty()) return -1;
      std::string last = std::move(s->cwd.back());
      s->cwd.pop_back();
      if (d->list_near(s->cwd, nullptr, cwd_hint[drive])) return 0;
      note_failure(d, drive, s->cwd, nullptr);
      s->cwd.push_back(std::move(last));
      return -1;
    }
    char name[13];
    for (size_t i = 0; i < p.size(); ++i) name[i] = static_cast<char>(dos_upper(static_cast<unsigned char>(p[i])));
    name[p.size()] = 0;
    s->cwd.emplace_back(name);
    if (d->list_near(s->cwd, nullptr, cwd_hint[drive])) return 0;
    s->cwd.pop_back();
    note_failure(d, drive, s->cwd, name);
    return -1;
  }
  DirPath dir;
  if (!*path || !resolve_dir(path, drive, dir)) {
    note_no_disk(drive);
    return -1;
  }
  uint64_t hint = 0;
  if (!drive_at(drive)->list_near(dir, nullptr, hint)) {
    note_failure(drive_at(drive), drive, dir, nullptr);
    return -1;
  }
  slot_at(drive)->cwd = std::move(dir);
  cwd_hint[drive] = hint;
  hint_from[drive] = drive_at(drive);
  return 0;
}

const ChdirFailure& chdir_failure() { return failure; }

const char* found_long_name() { return found_long.data(); }

std::string_view found_long_view() { return found_long; }

bool found_dated() { return found_with_date; }

std::string file_system_of(int drive) {
  Volume* d = drive_at(drive);
  return d ? d->filesystem() : "";
}

bool use_cpm_format(const char* name) { return choose_cpm_format(name); }

std::string volume_serial(int drive) {
  Volume* d = drive_at(drive);
  return d ? d->serial() : "";
}

std::string volume_label(int drive) {
  Volume* d = drive_at(drive);
  return d ? d->label() : "";
}

int findfirst(const char* pattern, ffblk* ff, int attrib) {
  show_screen();  // reading a disk may take a while
  uint32_t i = take_slot();
  std::memset(ff->ff_reserved, 0, sizeof ff->ff_reserved);
  std::string_view p(pattern);
  size_t cut = p.find_last_of("\\/:");
  std::string_view where = cut == std::string_view::npos ? std::string_view() : p.substr(0, cut + 1);
  std::string_view wild = cut == std::string_view::npos ? p : p.substr(cut + 1);
  Searches& all = searches();
  Search& s = all.slots[i];
  bool listed = false, root = false;
  Volume* d = nullptr;
  if (!wild.empty()) {
    int drive = current_drive();
    DriveSlot* slot = slot_at(drive);
    DirPath dir;
    if (where.empty()) {
      d = slot ? slot_drive(*slot) : nullptr;
      s.entries = d ? d->entries_near(slot->cwd, cwd_hint[drive]) : nullptr;
      if (d) hint_from[drive] = d;
      listed = s.entries != nullptr;
      root = listed && slot->cwd.empty();
    } else if (resolve_dir(where, drive, dir)) {
      d = drive_at(drive);
      uint64_t none = 0;  // from the root, as list() goes
      s.entries = d->entries_near(dir, none);
      listed = s.entries != nullptr;
      root = listed && dir.empty();
    }
  }
  if (!listed) {
    give_back(i);
    return -1;
  }
  make_template(wild, s.pattern);
  s.every = every_name(s.pattern);
  // Hidden, system and directory entries only when asked for; the label,
  // first in the root, too.
  s.hide = static_cast<uint8_t>((FA_HIDDEN | FA_SYSTEM | FA_DIREC) & ~attrib);
  s.with_label = (attrib & FA_LABEL) && root && d->label_entry(s.label) && matches(s.pattern, s.every, s.label.name);
  s.count = s.entries->size();
  skip_to_match(s, 0);
  s.live = true;
  s.serial = ++all.serial;
  Handle h{kMagic, i, s.serial};
  std::memcpy(ff->ff_reserved, &h, sizeof h);
  return findnext(ff);
}

int findnext(ffblk* ff) {
  uint32_t i;
  Search* s = running(ff, i);
  if (!s) return -1;
  if (s->with_label) {
    const DirEntry& l = s->label;
    fill(ff, {l.name, l.attrib, l.ftime, l.fdate, l.fsize, l.long_name, l.dated}, nullptr);
    s->with_label = false;
  } else if (s->next < s->count) {
    fill(ff, s->found, &s->entries);
    skip_to_match(*s, s->next + 1);
  } else {
    give_back(i);
    return -1;
  }
  if (s->next == s->count) give_back(i);  // nothing left: free the slot
  return 0;
}

void getdfree(unsigned char drive, dfree* df) {
  DriveSlot* s = numbered(drive);
  Volume* d = s ? slot_drive(*s) : nullptr;
  // A failed query reads as no free space.
  if (!d || !d->free_space(*df)) *df = dfree{0, 0, 0, 0};
}

void mount_from_environment() {
  unmount_all();
  // A: and B: always exist, as on any PC; without a mapping they are the
  // floppy drives the host has, looked for only when they are used.
  for (int d = 0; d < kDrives; ++d) {
    const char* value = std::getenv(drive_variable(d).c_str());
    if (value && *value) {
      mount_path(d, value, tell_refused);
    } else if (std::string device = default_floppy(d); !device.empty()) {
      mount_path(d, device);
    } else if (d == 2) {
      char* here = ::getcwd(nullptr, 0);
      if (here) mount_path(2, here);
      else mount(2, nullptr);
      std::free(here);
    }
  }
  set_current_drive(2);
}

}  // namespace dos
