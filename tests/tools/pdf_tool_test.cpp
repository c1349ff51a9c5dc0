// floppyjacket-pdf, run as a program: both sleeves of a known catalogue come
// out with every mark on its column and line of the printer's grid.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/pdf_words.h"
#include "support/run.h"
#include "support/sleeve.h"
#include "support/tree.h"

namespace {

using fjtest::kPdfTool;
using fjtest::read_file;
using fjtest::Tree;
using fjtest::Word;
using fjtest::words;
using fjtest::write_file;

// Runs a shell command; its exit status.
int run(const std::string& cmd) { return fjtest::shell(cmd).status; }

// The printer's grid in points: 0.06 inch a column from the logical page's
// edge (0.25 inch), 1/12 inch a line from the top margin (0.5 inch).
double column_x(int col) { return 72 * (0.25 + col * 0.06); }
double line_top(int line) { return 72 * (0.5 + line / 12.0); }

// Words that start at the column and sit in the line's band.
int count_at(const std::vector<Word>& w, const std::string& text, int col, int line) {
  int n = 0;
  for (const Word& x : w) {
    double mid = (x.y0 + x.y1) / 2;
    if (x.text == text && std::fabs(x.x0 - column_x(col)) < 0.5 && mid > line_top(line) &&
        mid < line_top(line + 1))
      ++n;
  }
  return n;
}

#define EXPECT_AT(w, text, col, line) \
  EXPECT_EQ(count_at(w, text, col, line), 1) << '"' << (text) << "\" at column " << (col) << ", line " << (line)

int count_text(const std::vector<Word>& w, const std::string& text) {
  int n = 0;
  for (const Word& x : w) n += x.text == text;
  return n;
}

// A 150-row catalogue fills the front panels, the lower panels and, on the
// 3½-inch sleeve, the first 22 lines of the extra-files box.
const int kRows = 150;

struct Mark {
  std::string text;
  int col, line;
};

// A sleeve of the 150 rows, what the tool is given, and where its marks
// must land. Both sleeves have their left edge at column 7 and their inner
// fold at 18; the top rule runs from column 8 to the right edge, the
// bottom rule from 19 to the outer fold.
struct GridCase {
  const char* name;
  char size;
  const char* title;
  int32_t free;
  const char* args;   // run in the scratch directory on s.prn
  int outer_fold, right_edge;
  int front_last;     // the last line of the front panels; the fold line follows
  int lower_first, lower_last;
  int extra_last;     // the last line with the extra-files box's sides, or 0
  std::vector<Mark> marks;
  std::vector<std::string> checks;  // shell commands on s.pdf that must succeed
};

const GridCase kGrids[] = {
    {"ThreeInch", '3', "MY %S DISK", 1213952, "-o s.pdf s.prn", 80, 91, 45, 48, 91, 69,
     {
         {"MY", 20, 2}, {"%S", 23, 2},  // the title, not a format
         {"Files", 20, 3}, {"149", 46, 3}, {"Bytes", 60, 3}, {"1213952", 72, 3},
         // Catalogue rows: names right-aligned in 12 columns.
         {"[ROOT", 20, 4},
         {"F0001.DAT", 23, 5},   // row 1, left column
         {"F0041.DAT", 23, 45},  // row 41, last line of the left column
         {"F0042.DAT", 53, 4},   // row 42, right column
         {"F0084.DAT", 37, 48},  // row 84, lower panel
         {"F0127.DAT", 37, 91},  // row 127, last lower-panel line
         {"F0128.DAT", 90, 48},  // row 128, extra-files box
         {"F0149.DAT", 90, 69},
         {"EXTRA", 94, 46},
         // The instructions.
         {"CUT", 29, 94}, {"TAPE", 38, 95}, {"CUT", 13, 97},
     },
     {// The title is set in the bold face.
      "pdffonts s.pdf | grep -q 'Mono-Bold'",
      // Read as a layout, the instruction line is one piece of text.
      "pdftotext -layout s.pdf - | grep -q 'CUT ON SOLID LINES, FOLD BACK ON DOTTED LINES.'"}},
    {"FiveInch", '5', "GAMES", 4096, "--paper a4 -o s.pdf < s.prn", 111, 122, 47, 50, 103, 0,
     {
         {"GAMES", 32, 2},
         {"Files", 32, 3}, {"149", 58, 3}, {"Bytes", 76, 3}, {"4096", 91, 3},
         {"[ROOT", 32, 4},
         {"F0043.DAT", 35, 47},   // row 43
         {"F0044.DAT", 69, 4},    // row 44, right column
         {"F0088.DAT", 35, 50},   // row 88, lower panel
         {"F0141.DAT", 35, 103},  // row 141
         {"F0142.DAT", 69, 50},   // row 142, lower panel's right column
         {"F0149.DAT", 69, 57},
         {"CUT", 46, 106}, {"TAPE", 55, 107},
     },
     {// A4 paper.
      "pdfinfo s.pdf | grep -Eq 'Page size: +595.2[0-9]* x 841.8'"}},
};

void PrintTo(const GridCase& c, std::ostream* o) { *o << c.name; }

class SleeveGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(SleeveGrid, LandsOnTheGrid) {
  const GridCase& c = GetParam();
  Tree d;
  write_file(d / "s.prn", fjtest::sleeve(c.size, c.title, fjtest::numbered_files(kRows), kRows, c.free));
  ASSERT_EQ(run("cd '" + d.path() + "' && '" + kPdfTool + "' " + c.args), 0);
  auto w = words(d / "s.pdf");

  EXPECT_AT(w, std::string(c.right_edge - 8, '_'), 8, 0);
  // Every front-panel line: left edge, inner fold, outer fold, right edge.
  for (int line = 2; line <= c.front_last; ++line) {
    EXPECT_AT(w, "|", 7, line);
    EXPECT_AT(w, ".", 18, line);
    EXPECT_AT(w, ".", c.outer_fold, line);
    EXPECT_AT(w, "|", c.right_edge, line);
  }
  // The lower panel's sides, and the extra-files box's beside its rows.
  for (int line = c.lower_first; line <= c.lower_last; ++line) {
    EXPECT_AT(w, "|", 18, line);
    EXPECT_AT(w, "|", c.outer_fold, line);
    if (c.extra_last) {
      EXPECT_EQ(count_at(w, "|", 85, line), line <= c.extra_last ? 1 : 0) << line;
      EXPECT_EQ(count_at(w, "|", 117, line), line <= c.extra_last ? 1 : 0) << line;
    }
  }
  for (const Mark& m : c.marks) EXPECT_AT(w, m.text, m.col, m.line);
  EXPECT_EQ(count_text(w, "F0150.DAT"), 0);
  // Fold line: the dots in the even columns from 20 to the outer fold stand alone.
  for (int col = 20; col < c.outer_fold; col += 2) EXPECT_AT(w, ".", col, c.front_last + 1);
  EXPECT_AT(w, std::string(c.outer_fold - 19, '_'), 19, c.lower_last + 1);
  for (const std::string& check : c.checks) EXPECT_EQ(run("cd '" + d.path() + "' && " + check), 0) << check;
}

INSTANTIATE_TEST_SUITE_P(PdfTool, SleeveGrid, ::testing::ValuesIn(kGrids),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PdfTool, TwoResetsMakeTwoPages) {
  Tree d;
  auto rows = fjtest::numbered_files(3);
  write_file(d / "s.prn", fjtest::sleeve('3', "ONE", rows, 3, 1) + fjtest::sleeve('5', "TWO", rows, 3, 2));
  ASSERT_EQ(run("'" + kPdfTool + "' '" + (d / "s.prn") + "' > '" + (d / "s.pdf") + "'"), 0);
  EXPECT_EQ(run("pdfinfo '" + (d / "s.pdf") + "' | grep -Eq '^Pages: +2$'"), 0);
  // Page 2 starts afresh: the second sleeve is on its own grid.
  EXPECT_EQ(run("pdftotext -f 2 -l 2 '" + (d / "s.pdf") + "' - | grep -q TWO"), 0);
  EXPECT_EQ(run("pdftotext -f 2 -l 2 '" + (d / "s.pdf") + "' - | grep -q ONE"), 1);

  // PNG: one image per page, numbered.
  ASSERT_EQ(run("'" + kPdfTool + "' --png --paper letter -o '" + (d / "s.png") + "' '" + (d / "s.prn") + "'"), 0);
  for (const char* f : {"s-1.png", "s-2.png"})
    EXPECT_EQ(read_file(d / f).substr(0, 8), "\x89PNG\r\n\x1a\n") << f;
  EXPECT_EQ(run("file '" + (d / "s-1.png") + "' | grep -q '2550 x 3300'"), 0);
  // Its resolution recorded: 300 dpi is 11811 pixels a metre, both ways.
  EXPECT_NE(read_file(d / "s-1.png").find(std::string("pHYs\0\0\x2e\x23\0\0\x2e\x23\x01", 13)), std::string::npos);
}

TEST(PdfTool, UnknownAndTruncatedEscapesNeitherPrintNorCrash) {
  Tree d;
  write_file(d / "s.prn", "\x1b(s16.67H\x1b&l12DLEFT\x1b*c5a6b0P\x1b&p3XabcRIGHT\r\n\x1b" "9NEXT\x1b(s12");
  ASSERT_EQ(run("'" + kPdfTool + "' -o '" + (d / "s.pdf") + "' '" + (d / "s.prn") + "'"), 0);
  auto w = words(d / "s.pdf");
  ASSERT_EQ(w.size(), 2u);
  EXPECT_AT(w, "LEFTRIGHT", 0, 0);
  EXPECT_AT(w, "NEXT", 0, 1);
}

// Each bad use: its arguments, exit status and part of the message.
TEST(PdfTool, BadUsageIsReported) {
  Tree d;
  write_file(d / "in.prn", "A\x1b" "E");
  write_file(d / "keep.pdf", "precious");
  struct Case {
    std::string args;
    int status;
    const char* message;
  } cases[] = {
      {"--bogus in.prn", 2, "unknown option '--bogus'"},
      {"--paper b99 in.prn", 2, "unknown paper size 'b99' (libpaper knows a4, letter"},
      {"in.prn --paper", 2, "--paper needs"},
      {"in.prn -o", 2, "-o needs a file name"},
      {"in.prn in.prn", 2, "only one input file"},
      {"--offset 3 in.prn", 2, "invalid offset '3'"},
      {"--offset=1,x in.prn", 2, "invalid offset '1,x'"},
      {"in.prn --offset", 2, "--offset needs"},
      {"-o keep.pdf missing.prn", 1, "cannot read 'missing.prn'"},
      {"-o keep.pdf empty.prn", 1, "no page"},
      {"-o no/such/dir/x.pdf in.prn", 1, "cannot write 'no/such/dir/x.pdf'"},
  };
  write_file(d / "empty.prn", "\r\n");
  for (const Case& c : cases) {
    int st = run("cd '" + d.path() + "' && '" + kPdfTool + "' " + c.args + " >out 2>err </dev/null");
    EXPECT_EQ(st, c.status) << c.args;
    std::string err = read_file(d / "err");
    EXPECT_NE(err.find(c.message), std::string::npos) << c.args << ": " << err;
    EXPECT_EQ(read_file(d / "out"), "") << c.args;
  }
  EXPECT_EQ(read_file(d / "keep.pdf"), "precious");

  for (const char* help : {"--help", "-h"})
    EXPECT_EQ(run("'" + kPdfTool + "' " + help + " | grep -q '^Usage: floppyjacket-pdf'"), 0) << help;
  EXPECT_EQ(run("'" + kPdfTool + "' --version | grep -Eq '^floppyjacket-pdf [0-9]+\\.[0-9]+'"), 0);
  // Their text not delivered: a failure, with the reason.
  for (const char* to : {" --help >/dev/full", " --version >&-"}) {
    fjtest::Result r = fjtest::shell("'" + kPdfTool + "'" + to);
    EXPECT_EQ(r.status, 1) << to;
    EXPECT_EQ(r.err.rfind("floppyjacket-pdf: cannot write to standard output: ", 0), 0u) << r.err;
  }
}

// The paper: --paper, any size of libpaper's table in any case; without
// it, the system's as libpaper finds it (PAPERSIZE, else the file PAPERCONF
// names or /etc/papersize); else letter.
TEST(PdfTool, PaperSizeFromTheOptionOrTheSystem) {
  Tree d;
  write_file(d / "in.prn", "A\x1b" "E");
  write_file(d / "a4.conf", "# the system's paper\n\n  A4  \n letter\n");
  write_file(d / "letter.conf", "#a4\nletter");
  write_file(d / "a5.conf", "A5\n");
  const std::string a4 = "595.2", letter = "612 x 792";
  struct Case {
    std::string env;  // PAPERSIZE and PAPERCONF
    const char* args;
    std::string size;
    const char* warning;  // on standard error, or ""
  } cases[] = {
      {"PAPERSIZE=letter", "--paper A4", a4, ""},
      {"PAPERSIZE=a4", "--paper=Letter", letter, ""},
      {"PAPERSIZE=a4 PAPERCONF=" + (d / "letter.conf"), "", a4, ""},
      {"PAPERSIZE=A4", "", a4, ""},
      {"PAPERSIZE= PAPERCONF=" + (d / "a4.conf"), "", a4, ""},
      {"PAPERCONF=" + (d / "letter.conf"), "", letter, ""},
      {"PAPERCONF=" + (d / "missing.conf"), "", letter, ""},
      {"PAPERSIZE=Legal", "", "612 x 1008", ""},
      {"", "--paper EXECUTIVE", "522 x 756", ""},
      {"PAPERCONF=" + (d / "a5.conf"), "", "419.528 x 595.276", ""},
      {"PAPERSIZE=bogus", "", letter, "paper size 'bogus' (from PAPERSIZE) is not one libpaper knows; using letter"},
  };
  for (const Case& c : cases) {
    std::string what = c.env + " " + c.args;
    ASSERT_EQ(run("cd '" + d.path() + "' && env -u PAPERSIZE -u PAPERCONF " + c.env + " '" + kPdfTool + "' " +
                  c.args + " -o out.pdf in.prn 2>err"), 0) << what;
    std::string info = fjtest::shell("pdfinfo '" + (d / "out.pdf") + "'").out;
    EXPECT_NE(info.find("Page size:       " + c.size), std::string::npos) << what << "\n" << info;
    std::string err = read_file(d / "err");
    if (*c.warning) {
      EXPECT_NE(err.find(c.warning), std::string::npos) << what << ": " << err;
    } else {
      EXPECT_EQ(err, "") << what;
    }
  }
  // "-o -" is standard output.
  EXPECT_EQ(run("cd '" + d.path() + "' && '" + kPdfTool + "' -o - in.prn | head -c 5 | grep -q '%PDF-'"), 0);
  EXPECT_FALSE(fjtest::exists(d / "-"));
}

// A fontconfig that knows no fonts at all.
TEST(PdfTool, NoMonospaceFontIsReported) {
  Tree d;
  write_file(d / "in.prn", "A\x1b" "E");
  write_file(d / "fonts.conf",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
        "<fontconfig><cachedir>" + (d / "cache") + "</cachedir></fontconfig>\n");
  int st = run("cd '" + d.path() + "' && FONTCONFIG_FILE='" + (d / "fonts.conf") +
               "' '" + kPdfTool + "' -o out.pdf in.prn 2>err");
  EXPECT_EQ(st, 1);
  std::string err = read_file(d / "err");
  EXPECT_NE(err.find("no monospace font found"), std::string::npos) << err;
  EXPECT_FALSE(fjtest::exists(d / "out.pdf"));
}

}  // namespace
