// Both sleeves, written through a real port file: byte for byte against
// sleeves known to be right, and where every text lands on the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/rows.h"
#include "sleeve/five_inch.h"
#include "sleeve/three_inch.h"
#include "support/dates.h"
#include "support/files.h"
#include "support/sleeve.h"

namespace {

using fjtest::count;
using fjtest::file_row;
using fjtest::Layout;
using fjtest::load_catalogue;
using fjtest::print_sleeve;

const std::string ESC = "\x1b";

std::string rep(char c, int n) { return std::string(static_cast<size_t>(n), c); }

// A catalogue of n rows: the root header, then file rows with a directory
// header every tenth row. Rows past 200 are counted but not kept.
std::vector<std::string> catalogue(int n) {
  std::vector<std::string> rows(kRowCount);
  for (int i = 0; i < n && i < kRowCount; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05d.TXT", i);
    if (i == 0) rows[i] = "[ROOT DIRECTORY]";
    else if (i % 10 == 0) rows[i] = "[DIR" + std::to_string(i) + "]";
    else rows[i] = file_row(name, "04-09-91", i * 37L);
  }
  return rows;
}

// The example tree: root R1 R2, GAMES (G1 G2, SAVE (S1)), TOOLS (T1).
std::vector<std::string> example_tree() {
  std::vector<std::string> rows(kRowCount);
  const char* names[] = {"R1", "R2", nullptr, "G1", "G2", nullptr, "S1", nullptr, "T1"};
  const char* dirs[] = {"", "", "[GAMES]", "", "", "[SAVE]", "", "[TOOLS]", ""};
  rows[0] = "[ROOT DIRECTORY]";
  for (int i = 0; i < 9; ++i) rows[i + 1] = names[i] ? file_row(names[i], "04-09-91", 452) : dirs[i];
  return rows;
}

// The row add_files writes for a file.
std::string row_of(const char* name, uint16_t date, uint32_t size) {
  dos::ffblk ff{};
  std::strcpy(ff.ff_name, name);
  ff.ff_fdate = date;
  ff.ff_fsize = static_cast<int32_t>(size);
  add_files(0, ff);
  return entries[0];
}

// The first and last rows of every column of both sleeves.
constexpr int kColumnEnds[] = {1, 41, 42, 43, 44, 83, 84, 87, 88, 127, 128, 141, 142, 171, 195};

// A file dated 2000 (a 29-character row, as every date's) in every column
// of both sleeves.
std::vector<std::string> rows_from_2000() {
  std::vector<std::string> rows = catalogue(200);
  for (int i : {0 + 1, 42, 44, 84, 88, 128, 142, 171, 195})
    rows[i] = row_of("100%DONE.TXT", fjtest::packed(2000, 1, 1), 1234567);
  return rows;
}

// Files from both ends of DOS's dates and sizes on both sides of the signed
// 32-bit boundary (ten digits: a row of 32 characters), in every column.
std::vector<std::string> dates_and_sizes() {
  struct File {
    const char* name;
    int year, month, day;
    uint32_t size;
  } files[] = {
      {"FIRST.DAT", 1980, 1, 1, 0},        {"Y1999.TXT", 1999, 12, 31, 452},
      {"Y2000.TXT", 2000, 1, 1, 1457664},  {"SIGNED.MAX", 2007, 12, 31, 2147483647},
      {"HALF.BIN", 2079, 6, 15, 2147483648u}, {"LAST.BIN", 2107, 12, 31, 4294967295u},
  };
  std::vector<std::string> rows = catalogue(200);
  size_t k = 0;
  for (int i : kColumnEnds) {
    const File& f = files[k++ % std::size(files)];
    rows[i] = row_of(f.name, fjtest::packed(f.year, f.month, f.day), f.size);
  }
  return rows;
}

const std::string kTitle59 = "100% " + rep('X', 50) + " %s%d";  // 5 + 50 + 4 = 59

// One catalogue to print, with the two figures the counts line shows for it.
struct Case {
  const char* name;
  std::string title;
  std::function<std::vector<std::string>()> rows;
  int32_t count;
  int32_t free_space;
  std::string files_shown;  // after "Files on this disk: "
  std::string free_shown;   // after "Bytes free: "
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"empty_disk", "MY DISK", [] { return catalogue(1); }, 1, 1457664, "        0", "1457664"},
      {"example_tree", "GAMES", example_tree, 10, 700 * 2 * 512, "        9", " 716800"},
      {"rows_128", "T", [] { return catalogue(128); }, 128, 0, "      127", "      0"},
      {"rows_150", "T", [] { return catalogue(150); }, 150, 5, "      149", "      5"},
      {"rows_172", "T", [] { return catalogue(172); }, 172, 12345, "      171", "  12345"},
      {"rows_196", "T", [] { return catalogue(196); }, 196, 12345, "      195", "  12345"},
      {"rows_250", "T", [] { return catalogue(250); }, 250, 12345, "      249", "  12345"},
      {"files_40000", "BIG", [] { return catalogue(200); }, 40001, 12345, "    40000", "  12345"},
      {"title_empty", "", [] { return catalogue(3); }, 3, 1, "        2", "      1"},
      {"title_59_percent", kTitle59, [] { return catalogue(3); }, 3, 1, "        2", "      1"},
      {"dated_2000_everywhere", "WIDE", rows_from_2000, 200, 9999999, "      199", "9999999"},
      {"dates_and_sizes", "DATES AND SIZES", dates_and_sizes, 200, 1457664, "      199", "1457664"},
      {"free_10_digits", "T", [] { return catalogue(2); }, 2, 2147483647, "        1", "2147483647"},
      {"free_negative", "T", [] { return catalogue(2); }, 2, -2147483647 - 1, "        1", "-2147483648"},
  };
  return all;
}

const Case& find_case(const std::string& name) {
  for (const Case& c : cases())
    if (name == c.name) return c;
  throw std::runtime_error("no case " + name);
}

std::string print(Layout layout, const Case& c, const std::vector<std::string>& rows) {
  load_catalogue(rows);
  return print_sleeve(layout, c.title, c.count, c.free_space);
}

// The sleeves in tests/sleeve/expected/, each checked against the layout's
// design when it was made: a small disk, every panel full of the widest
// rows, and a title with conversions in it.
struct Fixture {
  const char* file;
  Layout layout;
  const char* case_name;
};

const Fixture kFixtures[] = {
    {"three_inch_example_tree.prn", three_inch, "example_tree"},
    {"three_inch_dated_2000_everywhere.prn", three_inch, "dated_2000_everywhere"},
    {"three_inch_dates_and_sizes.prn", three_inch, "dates_and_sizes"},
    {"three_inch_title_59_percent.prn", three_inch, "title_59_percent"},
    {"five_inch_example_tree.prn", five_inch, "example_tree"},
    {"five_inch_dated_2000_everywhere.prn", five_inch, "dated_2000_everywhere"},
    {"five_inch_dates_and_sizes.prn", five_inch, "dates_and_sizes"},
    {"five_inch_title_59_percent.prn", five_inch, "title_59_percent"},
};

TEST(Sleeve, ByteForByteAsTheKnownSleeves) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.file);
    const Case& c = find_case(f.case_name);
    std::string want = fjtest::read_file(std::string(FJ_SOURCE_DIR) + "/tests/sleeve/expected/" + f.file);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(print(f.layout, c, c.rows()), want);
  }
}

// How each sleeve begins and ends, as bytes: the stream's CR before every
// LF meets the CRs the layout writes itself.
struct Ends {
  const char* name;
  Layout layout;
  std::string title;
  std::string first;    // the first three lines
  size_t line_feeds;    // in the whole sleeve
  std::string lower;    // how the first line of the lower panel begins
  size_t fold_to_lower; // bytes from the fold line to the lower panel
};

const Ends kEnds[] = {
    {"three_inch", three_inch, "MY DISK",
     ESC + "(s16.67H" + ESC + "&l12D" + rep(' ', 8) + rep('_', 83) + "\r\n\r\r\r\n" + "       |          . " +
         ESC + "(s3B" + "MY DISK" + ESC + "(s0B" + ESC + "&a80C" + ".          |\r\r\n" + ESC + "(s6V" +
         "       |          ." + " Files on this disk:         0" + ESC + "&a60C" + "Bytes free: 1457664" + ESC +
         "&a80C" + ".          |\r\r\n",
     97, rep(' ', 18) + "|" + ESC + "&a34C", 132},  // the fold line: 130 written, two CRs added
    {"five_inch", five_inch, "",
     ESC + "(s16.67H" + ESC + "&l12D" + rep(' ', 8) + rep('_', 114) + "\r\n\r\r\n\r" + "       |          ." +
         ESC + "&a32C" + ESC + "(s3B" + ESC + "(s0B" + ESC + "&a111C" + ".          |\r\r\n" + ESC + "(s6V" +
         "       |          ." + ESC + "&a31C" + " Files on this disk:         0" + ESC + "&a76C" +
         "Bytes free: 1457664" + ESC + "&a111C" + ".          |\r\r\n",
     107, rep(' ', 18) + "|" + ESC + "&a32C", 127},  // 125 written, two CRs added
};

TEST(Sleeve, FirstLinesLineFeedsFoldAndEnd) {
  for (const Ends& e : kEnds) {
    SCOPED_TRACE(e.name);
    load_catalogue(catalogue(1));
    std::string out = print_sleeve(e.layout, e.title, 1, 1457664);
    EXPECT_EQ(out.substr(0, e.first.size()), e.first);
    EXPECT_EQ(count(out, "\n"), e.line_feeds);
    size_t fold = out.find(rep(' ', 8) + rep('_', 10) + ". ");
    ASSERT_NE(fold, std::string::npos);
    size_t lower = out.find(e.lower, fold);
    ASSERT_NE(lower, std::string::npos);
    EXPECT_EQ(lower - fold, e.fold_to_lower);
    EXPECT_EQ(out.substr(lower - 5, 5), "\r\n\r\r\n");
    EXPECT_EQ(out.substr(out.size() - 2), ESC + "E");
  }
}

TEST(Sleeve, ExtraFilesBoxOnlyForRowsPast128) {
  for (int n : {1, 127, 128, 129, 150, 172, 200}) {
    SCOPED_TRACE(n);
    load_catalogue(catalogue(n));
    std::string out = print_sleeve(three_inch, "T", n, 0);
    size_t boxed = n <= 128 ? 0 : std::min(n, 172) - 128;
    EXPECT_EQ(count(out, ESC + "&a85C"), boxed);
    EXPECT_NE(out.find("EXTRA FILES (IF ANY) LISTED BELOW"), std::string::npos);
    EXPECT_NE(out.find("SLIP INSIDE SLEEVE WITH DISKETTE." + ESC + "E"), std::string::npos);
  }
}

// The page as the printer lays it out: printable bytes advance one column,
// CR returns to column 0, LF goes down a line, ESC &a<n>C moves to column n;
// other commands take no room. A later character covers an earlier one.
std::vector<std::string> render(const std::string& bytes) {
  std::vector<std::string> page(1);
  size_t col = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\r') { col = 0; continue; }
    if (c == '\n') { page.emplace_back(); continue; }
    if (c == '\x1b') {
      size_t end = i + 1;
      if (bytes[end] != 'E')
        while (end < bytes.size() && !(bytes[end] >= 'A' && bytes[end] <= 'Z')) ++end;
      if (bytes.compare(i + 1, 2, "&a") == 0) col = std::stoul(bytes.substr(i + 3, end - i - 3));
      i = end;
      continue;
    }
    std::string& line = page.back();
    if (line.size() <= col) line.resize(col + 1, ' ');
    line[col++] = c;
  }
  return page;
}

// Checks that a line holds text from column from on (in every second cell
// when step is 2), up to column limit, where the next mark covers it.
void expect_run(const std::string& line, size_t from, const std::string& text, size_t step = 1,
                size_t limit = std::string::npos) {
  std::string want, got;
  for (size_t k = 0; k < text.size() && from + k * step < limit; ++k) {
    size_t col = from + k * step;
    want += text[k];
    got += col < line.size() ? line[col] : '\0';
  }
  EXPECT_EQ(got, want) << "from column " << from << " of: " << line;
}

// A mark every page of one size has: text from a column of a line, in
// every second cell when step is 2.
struct Mark {
  int line, col;
  std::string text;
  size_t step = 1;
};

// Where one sleeve size puts things. The front panel's lines run from line
// 2: the title, the counts, then two columns of front_rows rows; the lower
// panel's lines from lower_top: two columns of lower_rows rows (on the
// 3½-inch sleeve the second is the extra-files box).
struct Shape {
  const char* name;
  Layout layout;
  size_t lines;
  int front_rows;
  int right_fold;        // the front lines' right fold; the outer edge 11 further
  int title_col, bytes_col;
  int front_cols[2];     // where each column's rows start
  int front_bar;         // a bar before the second column (0: none)
  int lower_top, lower_rows;
  int lower_cols[2];
  int lower_edge;        // the lower panel's right edge
  bool box;              // the second lower column framed by "| " and " |"
  size_t fold_size;      // the fold line's length
  std::vector<Mark> marks;
  std::vector<std::pair<int, std::string>> whole_lines;  // below the lower panel
};

const Shape kShapes[] = {
    {"three_inch", three_inch, 98, 42, 80, 20, 60, {20, 50}, 49, 48, 44, {34, 87}, 80, true, 127,
     {{0, 8, rep('_', 83)},
      {46, 8, rep('_', 10)},
      {46, 18, rep('.', 32), 2},
      {46, 19, rep(' ', 31), 2},
      {46, 81, rep('_', 10)},
      {46, 94, "EXTRA FILES (IF ANY) LISTED BELOW"}},
     {{92, rep(' ', 19) + rep('_', 61)},
      {93, ""},
      {94, rep(' ', 29) + "CUT ON SOLID LINES, FOLD BACK ON DOTTED LINES."},
      {95, rep(' ', 38) + "TAPE OR GLUE FLAPS TO BACK."},
      {96, ""},
      {97, rep(' ', 13) + "CUT OUT EXTRA FILES ON RIGHT (IF ANY) AND SLIP INSIDE SLEEVE WITH DISKETTE."}}},
    {"five_inch", five_inch, 108, 44, 111, 32, 76, {32, 66}, 0, 50, 54, {32, 66}, 111, false, 122,
     {{0, 8, rep('_', 114)},
      {48, 8, rep('_', 10)},
      {48, 18, rep('.', 47), 2},
      {48, 19, rep(' ', 47), 2},
      {48, 112, rep('_', 10)}},
     {{104, rep(' ', 19) + rep('_', 92)},
      {105, ""},
      {106, rep(' ', 46) + "CUT ON SOLID LINES, FOLD BACK ON DOTTED LINES."},
      {107, rep(' ', 55) + "TAPE OR GLUE FLAPS TO BACK."}}},
};

void expect_page(const Shape& sh, const Case& c, const std::vector<std::string>& rows,
                 const std::vector<std::string>& page) {
  ASSERT_EQ(page.size(), sh.lines);
  const int front_end = 4 + sh.front_rows, fold = front_end;
  EXPECT_EQ(page[0].size(), 8u + (sh.right_fold + 11 - 8));  // the top rule spans the front panel
  EXPECT_EQ(page[1], "");
  EXPECT_EQ(page[fold + 1], "");
  EXPECT_EQ(page[fold].size(), sh.fold_size);
  for (const Mark& m : sh.marks) {
    SCOPED_TRACE(m.text);
    expect_run(page[m.line], m.col, m.text, m.step);
  }
  for (const auto& [l, text] : sh.whole_lines) EXPECT_EQ(page[l], text) << "line " << l;
  // Every front line: its left edge and fold, its right fold and edge.
  for (int l = 2; l < front_end; ++l) {
    SCOPED_TRACE(l);
    expect_run(page[l], 7, "|" + rep(' ', 10) + ".");
    expect_run(page[l], sh.right_fold, "." + rep(' ', 10) + "|");
    EXPECT_EQ(page[l].size(), size_t(sh.right_fold + 12));
  }
  expect_run(page[2], sh.title_col, c.title, 1, sh.right_fold);
  expect_run(page[3], sh.title_col, "Files on this disk: " + c.files_shown, 1, sh.bytes_col);
  expect_run(page[3], sh.bytes_col, "Bytes free: " + c.free_shown, 1, sh.right_fold);
  // The rows in their columns; a row too wide for its column lies under
  // the next mark.
  const int left_limit = sh.front_bar ? sh.front_bar : sh.front_cols[1];
  for (int i = 0; i < sh.front_rows; ++i) {
    SCOPED_TRACE(i);
    const std::string& line = page[4 + i];
    expect_run(line, sh.front_cols[0], rows[i], 1, left_limit);
    if (sh.front_bar) expect_run(line, sh.front_bar, "|");
    expect_run(line, sh.front_cols[1], rows[i + sh.front_rows], 1, sh.right_fold);
  }
  const int first_lower = 2 * sh.front_rows;
  for (int i = 0; i < sh.lower_rows; ++i) {
    SCOPED_TRACE(i);
    const std::string& line = page[sh.lower_top + i];
    const std::string& a = rows[first_lower + i];
    const std::string& b = rows[first_lower + sh.lower_rows + i];
    EXPECT_EQ(line.substr(0, 19), rep(' ', 18) + "|");
    expect_run(line, sh.lower_cols[0], a, 1, sh.box ? sh.lower_edge : sh.lower_cols[1]);
    expect_run(line, sh.lower_edge, "|");
    if (!sh.box) {
      expect_run(line, sh.lower_cols[1], b, 1, sh.lower_edge);
      EXPECT_EQ(line.size(), size_t(sh.lower_edge + 1));
    } else if (!b.empty()) {
      expect_run(line, sh.lower_cols[1] - 2, "| " + b + " |");
      EXPECT_EQ(line.size(), sh.lower_cols[1] + b.size() + 2);
    } else {
      EXPECT_EQ(line.size(), size_t(sh.lower_edge + 1));  // no box beside an empty row
    }
  }
  // Rows past what the sleeve holds are not printed anywhere.
  const size_t held = 2 * (sh.front_rows + sh.lower_rows);
  for (size_t i = held; i < rows.size(); ++i) {
    if (rows[i].empty() || std::find(rows.begin(), rows.begin() + held, rows[i]) != rows.begin() + held) continue;
    for (const std::string& line : page) ASSERT_EQ(line.find(rows[i]), std::string::npos) << "row " << i;
  }
}

TEST(Sleeve, PageGeometryOfEveryCatalogue) {
  for (const Shape& sh : kShapes) {
    for (const Case& c : cases()) {
      SCOPED_TRACE(std::string(sh.name) + " " + c.name);
      std::vector<std::string> rows = c.rows();
      expect_page(sh, c, rows, render(print(sh.layout, c, rows)));
    }
  }
}

}  // namespace
