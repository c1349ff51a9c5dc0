// Disk labels: on each label the title in bold, the volume label, the count
// of entries and the free space, then the disk's file names in columns as
// far as they fit, the last place saying how many more there are. Every
// line is put where it belongs on the sheet by absolute PCL positions in
// decipoints, so the labels land true to size whatever came before.
#include "sleeve/labels.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "catalogue/shelf.h"
#include "sleeve/stream.h"

namespace {

constexpr double kInch = 25.4;  // millimetres

// The templates. The 5196 is the 5096's twin for laser printers: the same
// sheet, the same labels.
const LabelTemplate kTemplates[] = {
    {"avery-5096", 2.75 * kInch, 2.75 * kInch, 3, 3, 0.125 * kInch, 0.5 * kInch, 2.75 * kInch, 3 * kInch,
     "letter", 8.5 * kInch, 11 * kInch, 2},
    {"avery-5196", 2.75 * kInch, 2.75 * kInch, 3, 3, 0.125 * kInch, 0.5 * kInch, 2.75 * kInch, 3 * kInch,
     "letter", 8.5 * kInch, 11 * kInch, 2},
    {"avery-l7666", 70, 52, 2, 5, 25, 18.5, 90, 52, "a4", 210, 297, 26},
};

// The print inside a label: clear of its rounded corners and of a printer
// that places the page a little off.
constexpr double kInset = 0.1875 * kInch;
// The text: 16.67 characters an inch, 10 lines an inch.
constexpr double kColumn = kInch / 16.67;
constexpr double kLine = kInch / 10;
// A column of file names: an 8.3 name and a space.
constexpr int kNameColumn = 13;
// Where the PCL coordinates start on the paper: the logical page's left
// edge, the default top margin.
constexpr double kLogicalLeft = 0.25 * kInch, kTopMargin = 0.5 * kInch;

const LabelTemplate* sheet;
int placed;  // labels on the sheet being filled

long decipoints(double mm) {
  // Rounded by hand: std::lround would link the program with libm, one more
  // library for every start to load.
  double d = mm * 720 / kInch;
  return long(d < 0 ? d - 0.5 : d + 0.5);
}

// Text from a point of the paper, in millimetres: x the left edge of the
// first character, y its baseline.
void text_at(double x, double y, std::string_view text) {
  if (text.empty()) return;
  dos::fprintf(prn_choice, "\033&a%ldh%ldV", decipoints(x - kLogicalLeft), decipoints(y - kTopMargin));
  dos::fprintf(prn_choice, "%.*s", static_cast<int>(text.size()), text.data());
}

void start_sheet() {
  dos::fprintf(prn_choice, "\033&l%dA", sheet->pcl_page_size);
  dos::fprintf(prn_choice, "\033(s16.67H");
  dos::fprintf(prn_choice, "\033(s0B");
}

// The title on at most two lines, broken at the last blank that lets the
// first line hold what it can.
std::vector<std::string> title_lines(const std::string& title, size_t width) {
  if (title.size() <= width) return {title};
  size_t cut = title.rfind(' ', width);
  if (cut == std::string::npos || cut == 0) cut = width;
  std::string rest = title.substr(cut);
  rest.erase(0, rest.find_first_not_of(' '));
  if (rest.size() > width) rest.resize(width);
  return {title.substr(0, cut), rest};
}

}  // namespace

const LabelTemplate* find_label_template(const char* name) {
  for (const LabelTemplate& t : kTemplates) {
    std::string_view a = name, b = t.name;
    if (a.size() != b.size()) continue;
    bool same = true;
    for (size_t i = 0; i < a.size() && same; ++i) same = (a[i] >= 'A' && a[i] <= 'Z' ? a[i] + 32 : a[i]) == b[i];
    if (same) return &t;
  }
  return nullptr;
}

std::string label_template_names() {
  std::string names;
  for (const LabelTemplate& t : kTemplates) names += (names.empty() ? "" : ", ") + std::string(t.name);
  return names;
}

void labels_begin(const LabelTemplate& t) {
  sheet = &t;
  placed = 0;
}

void label_for(const ShelfDisk& disk) {
  const LabelTemplate& t = *sheet;
  if (placed == t.across * t.down) {
    dos::fprintf(prn_choice, "\033E");
    placed = 0;
  }
  if (placed == 0) start_sheet();
  int col = placed % t.across, row = placed / t.across;
  ++placed;

  const double left = t.left + col * t.pitch_x + kInset;
  const double top = t.top + row * t.pitch_y + kInset;
  const int columns = static_cast<int>((t.width - 2 * kInset) / kColumn);
  const int lines = static_cast<int>((t.height - 2 * kInset) / kLine);
  // The first baseline sits three quarters of a line below the print's top.
  int line = 0;
  auto baseline = [&](int n) { return top + (n + 0.75) * kLine; };

  dos::fprintf(prn_choice, "\033(s3B");
  for (const std::string& l : title_lines(disk.title, columns)) text_at(left, baseline(line++), l);
  dos::fprintf(prn_choice, "\033(s0B");
  if (line == 0) ++line;  // no title: its line stays empty
  text_at(left, baseline(line++), "Volume: " + (disk.label.empty() ? std::string("(none)") : disk.label));
  char counts[64];
  std::snprintf(counts, sizeof counts, "Files: %ld  Bytes free: %lu", static_cast<long>(disk.count),
                static_cast<unsigned long>(disk.free));
  text_at(left, baseline(line++), counts);
  ++line;  // a blank line before the names

  std::vector<const std::string*> names;
  for (const ShelfEntry& e : disk.entries)
    if (!e.dir) names.push_back(&e.name);
  const int per_row = columns / kNameColumn;
  const size_t places = static_cast<size_t>(per_row * (lines > line ? lines - line : 0));
  for (size_t i = 0; i < names.size() && i < places; ++i) {
    double x = left + static_cast<double>(i % per_row) * kNameColumn * kColumn;
    double y = baseline(line + static_cast<int>(i / per_row));
    if (i + 1 == places && names.size() > places) {
      char more[32];  // as a buffer: GCC 12 warns, falsely, of "+" + to_string(n)
      std::snprintf(more, sizeof more, "+%zu more", names.size() - i);
      text_at(x, y, more);
      break;
    }
    text_at(x, y, *names[i]);
  }
}

void labels_end() {
  if (placed) dos::fprintf(prn_choice, "\033E");
  placed = 0;
}
