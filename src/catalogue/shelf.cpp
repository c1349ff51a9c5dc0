// The run's disks and their entries, gathered as each disk is walked, for
// the outputs that need every entry of every disk.
#include "catalogue/shelf.h"

#include <cstring>
#include <string_view>

#include "base/cp437.h"
#include "dos/drives.h"

std::vector<ShelfDisk> shelf;

namespace {

std::vector<ShelfEntry> entries;  // the disk being walked
std::vector<std::string> path;    // its directories down to the current one

// Host bytes (UTF-8) as the code page 437 characters they spell; a
// character the PC lacks is dropped, as the title's conversion drops it.
std::string host_to_cp437(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    char32_t u = dos::next_utf8(text, i);
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (int b = dos::unicode_to_cp437(u); b >= 0) {
      out += static_cast<char>(b);
    }
  }
  return out;
}

}  // namespace

std::string printable(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
  return text;
}

void shelf_disk_begin() {
  entries.clear();
  path.clear();
}

void shelf_entry(int depth, const dos::ffblk* ff) {
  if (!ff) {  // the root
    path.clear();
    return;
  }
  ShelfEntry e;
  e.name = printable(std::string(ff->ff_name, strnlen(ff->ff_name, sizeof ff->ff_name)));
  e.dir = ff->ff_attrib & dos::FA_DIREC;
  // A file sits at its directory's depth, a directory one below its parent.
  size_t keep = static_cast<size_t>(depth > 0 ? depth : 0);
  if (e.dir && keep > 0) --keep;
  if (path.size() > keep) path.resize(keep);
  for (const std::string& p : path) e.path += "\\" + p;
  e.path += "\\" + e.name;
  if (e.dir) path.push_back(e.name);
  else e.size = static_cast<uint32_t>(ff->ff_fsize);
  e.dated = dos::found_dated();
  e.date = ff->ff_fdate;
  e.time = ff->ff_ftime;
  entries.push_back(std::move(e));
}

const ShelfDisk& shelf_disk_end(const char* disk, const char* title, const std::string& label,
                                const std::string& filesystem, uint32_t free, int32_t count) {
  ShelfDisk d;
  d.disk = printable(host_to_cp437(disk));
  d.title = printable(title);
  d.label = printable(label);
  d.filesystem = printable(filesystem);
  d.free = free;
  d.count = count;
  d.entries = std::move(entries);
  entries.clear();
  path.clear();
  shelf.push_back(std::move(d));
  return shelf.back();
}
