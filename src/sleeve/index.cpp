// The index pages: 12 characters an inch, 8 lines an inch, 90 columns of 76
// lines below a header of two, so that a page fits letter and A4 paper
// alike. Each page ends with the printer reset, as a sleeve does.
#include "sleeve/index.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "catalogue/shelf.h"
#include "sleeve/stream.h"

namespace {

constexpr int kWidth = 90;
constexpr int kLines = 76;     // below the header
constexpr int kPathWidth = 58;  // an entry's path; a longer one has a line of its own

int page;      // the page being written, from 1
int line;      // lines written below its header
bool open;     // a page has been started and not ended

void end_page() {
  if (open) dos::fprintf(prn_choice, "\033E");
  open = false;
}

// A line of text; a new page first when this one is full.
void put(const std::string& text, bool bold = false) {
  if (open && line == kLines) end_page();
  if (!open) {
    ++page;
    line = 0;
    open = true;
    dos::fprintf(prn_choice, "\033(s12H\033&l8D");
    std::string number = "Page " + std::to_string(page);
    dos::fprintf(prn_choice, "\033(s3BSHELF INDEX\033(s0B%*s\n", kWidth - 11, number.c_str());
    dos::fprintf(prn_choice, "%s\n", std::string(kWidth, '_').c_str());
  }
  std::string shown = text.size() > kWidth ? text.substr(0, kWidth) : text;
  if (bold) dos::fprintf(prn_choice, "\033(s3B%s\033(s0B\n", shown.c_str());
  else dos::fprintf(prn_choice, "%s\n", shown.c_str());
  ++line;
}

// Lines kept together: a page is started first unless they all fit, or
// unless they could not fit on any page.
void keep_together(int lines) {
  if (open && line + lines > kLines && lines <= kLines) end_page();
}

// A text cut into lines of at most `width` characters, broken after a
// separator where it can be; the lines after the first are indented.
void put_wrapped(const std::string& text, size_t indent) {
  std::string rest = text;
  std::string lead;
  while (!rest.empty()) {
    size_t room = kWidth - lead.size();
    if (rest.size() <= room) {
      put(lead + rest);
      break;
    }
    size_t cut = rest.rfind(' ', room);
    if (cut == std::string::npos || cut <= indent / 2) cut = room;
    put(lead + rest.substr(0, cut));
    rest.erase(0, cut);
    rest.erase(0, rest.find_first_not_of(' '));
    lead.assign(indent, ' ');
  }
}

// A file's stored date and time; none for a directory, whose date tells
// only when it was made.
std::string date_of(const ShelfEntry& e) {
  if (!e.dated || e.dir) return "";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u", 1980u + (e.date >> 9), e.date >> 5 & 15u,
                e.date & 31u, e.time >> 11 & 31u, e.time >> 5 & 63u);
  return buf;
}

void put_disk(size_t number, const ShelfDisk& d) {
  keep_together(4);
  put("DISK " + std::to_string(number) + "  " + (d.title.empty() ? std::string("(no title)") : d.title), true);
  put_wrapped("  " + d.disk + "   Volume: " + (d.label.empty() ? std::string("(none)") : d.label) +
                  "   Format: " + d.filesystem + "   Bytes free: " + std::to_string(d.free) +
                  "   Files: " + std::to_string(d.count),
              4);
  for (const ShelfEntry& e : d.entries) {
    std::string path = "  " + e.path + (e.dir ? "\\" : "");
    char tail[48];
    std::snprintf(tail, sizeof tail, "%10s  %-16s", e.dir ? "<DIR>" : std::to_string(e.size).c_str(),
                  date_of(e).c_str());
    if (path.size() > kPathWidth) {
      put_wrapped(path, 4);
      path.clear();
    }
    path.resize(kPathWidth, ' ');
    std::string row = path + tail;
    row.erase(row.find_last_not_of(' ') + 1);
    put(row);
  }
  put("");
}

}  // namespace

void write_index(const std::vector<ShelfDisk>& disks) {
  page = 0;
  line = 0;
  open = false;
  for (size_t i = 0; i < disks.size(); ++i) put_disk(i + 1, disks[i]);

  // Every file name, in byte order, with each disk that holds it once.
  std::map<std::string, std::vector<size_t>> names;
  for (size_t i = 0; i < disks.size(); ++i)
    for (const ShelfEntry& e : disks[i].entries) {
      if (e.dir) continue;
      std::vector<size_t>& on = names[e.name];
      if (on.empty() || on.back() != i + 1) on.push_back(i + 1);
    }
  // The names go on below the last disk, on a page of their own only when
  // fewer than a few of them would fit there.
  keep_together(4);
  put("FILE NAMES AND THE DISKS THAT HOLD THEM", true);
  put("");
  for (const auto& [name, on] : names) {
    std::string text = name;
    text.resize(14, ' ');
    for (size_t k = 0; k < on.size(); ++k) {
      const ShelfDisk& d = disks[on[k] - 1];
      text += (k ? ",  " : "") + std::to_string(on[k]) + " " + (d.title.empty() ? "(no title)" : d.title);
    }
    put_wrapped(text, 14);
  }
  end_page();
}
