// The DOS disk calls over the drive table. A directory search keeps its
// entries in a search slot; the record's reserved bytes name the slot, so a
// search goes on from where it stood whatever other searches ran meanwhile.
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/dir.h"
#include "platform/drive_table.h"
#include "platform/shortname.h"

namespace dos {

namespace {

constexpr uint32_t kMagic = 0x53464a46;  // "FJFS"
constexpr size_t kMaxSearches = 256;

struct Search {
  bool live = false;
  uint32_t serial = 0;
  std::vector<DirEntry> entries;  // what is left to return, in order
  size_t next = 0;
};

struct Handle {
  uint32_t magic;
  uint32_t slot;
  uint32_t serial;
};
static_assert(sizeof(Handle) <= sizeof(ffblk::ff_reserved));

struct Searches {
  std::vector<Search> slots;
  uint32_t serial = 0;
};

Searches& searches() {
  static Searches s;
  return s;
}

// A free slot; when every slot is held by an abandoned search, the oldest
// one is taken over.
size_t take_slot() {
  Searches& s = searches();
  for (size_t i = 0; i < s.slots.size(); ++i)
    if (!s.slots[i].live) return i;
  if (s.slots.size() < kMaxSearches) {
    s.slots.emplace_back();
    return s.slots.size() - 1;
  }
  size_t oldest = 0;
  for (size_t i = 1; i < s.slots.size(); ++i)
    if (s.slots[i].serial < s.slots[oldest].serial) oldest = i;
  return oldest;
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

bool matches(const char t[11], const char* name) {
  bool all = true;
  for (int i = 0; i < 11; ++i) all = all && t[i] == '?';
  if (name[0] == '.') return all;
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

void fill(ffblk* ff, const DirEntry& e) {
  ff->ff_attrib = e.attrib;
  ff->ff_ftime = e.ftime;
  ff->ff_fdate = e.fdate;
  ff->ff_fsize = e.fsize;
  std::memcpy(ff->ff_name, e.name, sizeof ff->ff_name);
}

// Drive number as getcurdir and getdfree count them: 0 current, 1 = A.
DriveSlot* numbered(int drive) { return slot_at(drive == 0 ? current_drive() : drive - 1); }

}  // namespace

int getdisk() { return current_drive(); }

int setdisk(int drive) {
  show_screen();  // a changed disk is read afresh
  if (slot_at(drive)) {
    set_current_drive(drive);
    for (int d = 0; d < kDrives; ++d)
      if (Drive* dr = drive_at(d)) dr->refresh();
  }
  return kDrives;
}

int getcurdir(int drive, char* directory) {
  directory[0] = 0;
  DriveSlot* s = numbered(drive);
  if (!s || !s->drive) return -1;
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
  int drive;
  DirPath dir;
  static std::vector<DirEntry> scratch;
  if (!*path || !resolve_dir(path, drive, dir) || !drive_at(drive)->list(dir, scratch)) return -1;
  slot_at(drive)->cwd = std::move(dir);
  return 0;
}

int findfirst(const char* pattern, ffblk* ff, int attrib) {
  show_screen();  // reading a disk may take a while
  std::memset(ff->ff_reserved, 0, sizeof ff->ff_reserved);
  std::string_view p(pattern);
  size_t cut = p.find_last_of("\\/:");
  std::string_view where = cut == std::string_view::npos ? std::string_view() : p.substr(0, cut + 1);
  std::string_view wild = cut == std::string_view::npos ? p : p.substr(cut + 1);
  if (wild.empty()) return -1;
  int drive;
  DirPath dir;
  if (!resolve_dir(where, drive, dir)) return -1;
  Searches& all = searches();
  size_t i = take_slot();
  Search& s = all.slots[i];
  s.live = false;
  if (!drive_at(drive)->list(dir, s.entries)) return -1;
  char t[11];
  make_template(wild, t);
  // Hidden, system and directory entries only when asked for.
  uint8_t hide = static_cast<uint8_t>((FA_HIDDEN | FA_SYSTEM | FA_DIREC) & ~attrib);
  size_t kept = 0;
  for (const DirEntry& e : s.entries)
    if (!(e.attrib & (hide | FA_LABEL)) && matches(t, e.name)) s.entries[kept++] = e;
  s.entries.resize(kept);
  s.live = true;
  s.serial = ++all.serial;
  s.next = 0;
  Handle h{kMagic, static_cast<uint32_t>(i), s.serial};
  std::memcpy(ff->ff_reserved, &h, sizeof h);
  return findnext(ff);
}

int findnext(ffblk* ff) {
  Handle h;
  std::memcpy(&h, ff->ff_reserved, sizeof h);
  Searches& all = searches();
  if (h.magic != kMagic || h.slot >= all.slots.size()) return -1;
  Search& s = all.slots[h.slot];
  if (!s.live || s.serial != h.serial) return -1;
  if (s.next >= s.entries.size()) {
    s.live = false;
    return -1;
  }
  fill(ff, s.entries[s.next++]);
  if (s.next == s.entries.size()) s.live = false;  // nothing left: free the slot
  return 0;
}

void getdfree(unsigned char drive, dfree* df) {
  DriveSlot* s = numbered(drive);
  // A failed query reads as no free space.
  if (!s || !s->drive || !s->drive->free_space(*df)) *df = dfree{0, 0, 0, 0};
}

}  // namespace dos
