// floppyjacket-pdf, run as a program: both sleeves of a known catalogue come
// out with every mark on its column and line of the printer's grid.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "sleeve/expected.h"
#include "support/run.h"

namespace fs = std::filesystem;

namespace {

const std::string kTool = std::string(FJ_BUILD_DIR) + "/floppyjacket-pdf";

fs::path scratch() {
  fs::path d = fs::path(FJ_BUILD_DIR) / "test-tools" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// Runs a shell command; its exit status.
int run(const std::string& cmd) { return fjtest::shell(cmd).status; }

struct Word {
  std::string text;
  double x0, y0, x1, y1;
};

std::vector<Word> words(const fs::path& pdf) {
  fs::path out = pdf;
  out += ".html";
  EXPECT_EQ(run("pdftotext -bbox '" + pdf.string() + "' '" + out.string() + "'"), 0);
  std::vector<Word> w;
  std::string html = expect::read_file(out);
  std::regex re(R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), re); it != std::sregex_iterator();
       ++it) {
    const auto& m = *it;
    std::string t = m[5];
    for (auto [from, to] : {std::pair<std::string, std::string>{"&amp;", "&"}, {"&lt;", "<"},
                            {"&gt;", ">"}, {"&quot;", "\""}}) {
      for (size_t p; (p = t.find(from)) != std::string::npos;) t.replace(p, from.size(), to);
    }
    w.push_back({t, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
  }
  return w;
}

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

TEST(PdfTool, ThreeInchSleeveLandsOnTheGrid) {
  fs::path d = scratch();
  auto rows = expect::numbered_files(kRows);
  expect::write_file(d / "s.prn", expect::three_inch("MY %S DISK", rows, kRows, 1213952));
  ASSERT_EQ(run("'" + kTool + "' -o '" + (d / "s.pdf").string() + "' '" + (d / "s.prn").string() + "'"), 0);
  auto w = words(d / "s.pdf");

  // Top rule, title line, counts line.
  EXPECT_AT(w, std::string(83, '_'), 8, 0);
  EXPECT_AT(w, "MY", 20, 2);
  EXPECT_AT(w, "%S", 23, 2);
  EXPECT_AT(w, "Files", 20, 3);
  EXPECT_AT(w, "149", 46, 3);
  EXPECT_AT(w, "Bytes", 60, 3);
  EXPECT_AT(w, "1213952", 72, 3);
  // Every front-panel line: left edge, left fold, right fold, right edge.
  for (int line = 2; line <= 45; ++line) {
    EXPECT_AT(w, "|", 7, line);
    EXPECT_AT(w, ".", 18, line);
    EXPECT_AT(w, ".", 80, line);
    EXPECT_AT(w, "|", 91, line);
  }
  // Catalogue rows: names right-aligned in 12 columns.
  EXPECT_AT(w, "[ROOT", 20, 4);
  EXPECT_AT(w, "F0001.DAT", 23, 5);    // row 1, left column
  EXPECT_AT(w, "F0041.DAT", 23, 45);   // row 41, last line of the left column
  EXPECT_AT(w, "F0042.DAT", 53, 4);    // row 42, right column
  EXPECT_AT(w, "F0084.DAT", 37, 48);   // row 84, lower panel
  EXPECT_AT(w, "F0127.DAT", 37, 91);   // row 127, last lower-panel line
  EXPECT_AT(w, "F0128.DAT", 90, 48);   // row 128, extra-files box
  EXPECT_AT(w, "F0149.DAT", 90, 69);
  // Lower panel: its sides, and the extra-files box's beside rows 128 to 149.
  for (int line = 48; line <= 91; ++line) {
    EXPECT_AT(w, "|", 18, line);
    EXPECT_AT(w, "|", 80, line);
    EXPECT_EQ(count_at(w, "|", 85, line), line <= 69 ? 1 : 0) << line;
    EXPECT_EQ(count_at(w, "|", 117, line), line <= 69 ? 1 : 0) << line;
  }
  EXPECT_EQ(count_text(w, "F0150.DAT"), 0);
  // Fold line: the dots in the even columns 20 to 78 stand alone.
  for (int col = 20; col <= 78; col += 2) EXPECT_AT(w, ".", col, 46);
  EXPECT_AT(w, "EXTRA", 94, 46);
  // Bottom rule and the instructions.
  EXPECT_AT(w, std::string(61, '_'), 19, 92);
  EXPECT_AT(w, "CUT", 29, 94);
  EXPECT_AT(w, "TAPE", 38, 95);
  EXPECT_AT(w, "CUT", 13, 97);

  // The title is set in the bold face.
  EXPECT_EQ(run("pdffonts '" + (d / "s.pdf").string() + "' | grep -q 'Mono-Bold'"), 0);
  // Read as a layout, the instruction line is one piece of text.
  EXPECT_EQ(run("pdftotext -layout '" + (d / "s.pdf").string() +
                "' - | grep -q 'CUT ON SOLID LINES, FOLD BACK ON DOTTED LINES.'"),
            0);
}

TEST(PdfTool, FiveInchSleeveLandsOnTheGrid) {
  fs::path d = scratch();
  auto rows = expect::numbered_files(kRows);
  expect::write_file(d / "s.prn", expect::five_inch("GAMES", rows, kRows, 4096));
  ASSERT_EQ(run("'" + kTool + "' --paper a4 -o '" + (d / "s.pdf").string() + "' < '" + (d / "s.prn").string() + "'"), 0);
  auto w = words(d / "s.pdf");

  EXPECT_AT(w, std::string(114, '_'), 8, 0);
  EXPECT_AT(w, "GAMES", 32, 2);
  EXPECT_AT(w, "Files", 32, 3);
  EXPECT_AT(w, "149", 58, 3);
  EXPECT_AT(w, "Bytes", 76, 3);
  EXPECT_AT(w, "4096", 91, 3);
  for (int line = 2; line <= 47; ++line) {
    EXPECT_AT(w, "|", 7, line);
    EXPECT_AT(w, ".", 18, line);
    EXPECT_AT(w, ".", 111, line);
    EXPECT_AT(w, "|", 122, line);
  }
  for (int line = 50; line <= 103; ++line) {
    EXPECT_AT(w, "|", 18, line);
    EXPECT_AT(w, "|", 111, line);
  }
  EXPECT_AT(w, "[ROOT", 32, 4);
  EXPECT_AT(w, "F0043.DAT", 35, 47);   // row 43
  EXPECT_AT(w, "F0044.DAT", 69, 4);    // row 44, right column
  EXPECT_AT(w, "F0088.DAT", 35, 50);   // row 88, lower panel
  EXPECT_AT(w, "F0141.DAT", 35, 103);  // row 141
  EXPECT_AT(w, "F0142.DAT", 69, 50);   // row 142, lower panel's right column
  EXPECT_AT(w, "F0149.DAT", 69, 57);
  for (int col = 20; col <= 108; col += 2) EXPECT_AT(w, ".", col, 48);
  EXPECT_AT(w, std::string(92, '_'), 19, 104);
  EXPECT_AT(w, "CUT", 46, 106);
  EXPECT_AT(w, "TAPE", 55, 107);
  // A4 paper.
  EXPECT_EQ(run("pdfinfo '" + (d / "s.pdf").string() + "' | grep -Eq 'Page size: +595.2[0-9]* x 841.8'"), 0);
}

TEST(PdfTool, TwoResetsMakeTwoPages) {
  fs::path d = scratch();
  auto rows = expect::numbered_files(3);
  expect::write_file(d / "s.prn", expect::three_inch("ONE", rows, 3, 1) + expect::five_inch("TWO", rows, 3, 2));
  ASSERT_EQ(run("'" + kTool + "' '" + (d / "s.prn").string() + "' > '" + (d / "s.pdf").string() + "'"), 0);
  EXPECT_EQ(run("pdfinfo '" + (d / "s.pdf").string() + "' | grep -Eq '^Pages: +2$'"), 0);
  // Page 2 starts afresh: the second sleeve is on its own grid.
  EXPECT_EQ(run("pdftotext -f 2 -l 2 '" + (d / "s.pdf").string() + "' - | grep -q TWO"), 0);
  EXPECT_EQ(run("pdftotext -f 2 -l 2 '" + (d / "s.pdf").string() + "' - | grep -q ONE"), 1);

  // PNG: one image per page, numbered.
  ASSERT_EQ(run("'" + kTool + "' --png -o '" + (d / "s.png").string() + "' '" + (d / "s.prn").string() + "'"), 0);
  for (const char* f : {"s-1.png", "s-2.png"})
    EXPECT_EQ(expect::read_file(d / f).substr(0, 8), "\x89PNG\r\n\x1a\n") << f;
  EXPECT_EQ(run("file '" + (d / "s-1.png").string() + "' | grep -q '2550 x 3300'"), 0);
}

TEST(PdfTool, UnknownAndTruncatedEscapesNeitherPrintNorCrash) {
  fs::path d = scratch();
  expect::write_file(d / "s.prn", "\x1b(s16.67H\x1b&l12DLEFT\x1b*c5a6b0P\x1b&p3XabcRIGHT\r\n\x1b" "9NEXT\x1b(s12");
  ASSERT_EQ(run("'" + kTool + "' -o '" + (d / "s.pdf").string() + "' '" + (d / "s.prn").string() + "'"), 0);
  auto w = words(d / "s.pdf");
  ASSERT_EQ(w.size(), 2u);
  EXPECT_AT(w, "LEFTRIGHT", 0, 0);
  EXPECT_AT(w, "NEXT", 0, 1);
}

// Each bad use: its arguments, exit status and part of the message.
TEST(PdfTool, BadUsageIsReported) {
  fs::path d = scratch();
  expect::write_file(d / "in.prn", "A\x1b" "E");
  expect::write_file(d / "keep.pdf", "precious");
  struct Case {
    std::string args;
    int status;
    const char* message;
  } cases[] = {
      {"--bogus in.prn", 2, "unknown option '--bogus'"},
      {"--paper b5 in.prn", 2, "unknown paper size 'b5'"},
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
  expect::write_file(d / "empty.prn", "\r\n");
  for (const Case& c : cases) {
    int st = run("cd '" + d.string() + "' && '" + kTool + "' " + c.args + " >out 2>err </dev/null");
    EXPECT_EQ(st, c.status) << c.args;
    std::string err = expect::read_file(d / "err");
    EXPECT_NE(err.find(c.message), std::string::npos) << c.args << ": " << err;
    EXPECT_EQ(expect::read_file(d / "out"), "") << c.args;
  }
  EXPECT_EQ(expect::read_file(d / "keep.pdf"), "precious");

  EXPECT_EQ(run("'" + kTool + "' --help | grep -q '^Usage: floppyjacket-pdf'"), 0);
  EXPECT_EQ(run("'" + kTool + "' --version | grep -Eq '^floppyjacket-pdf [0-9]+\\.[0-9]+'"), 0);
}

// A fontconfig that knows no fonts at all.
TEST(PdfTool, NoMonospaceFontIsReported) {
  fs::path d = scratch();
  expect::write_file(d / "in.prn", "A\x1b" "E");
  expect::write_file(d / "fonts.conf",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
        "<fontconfig><cachedir>" + (d / "cache").string() + "</cachedir></fontconfig>\n");
  int st = run("cd '" + d.string() + "' && FONTCONFIG_FILE='" + (d / "fonts.conf").string() +
               "' '" + kTool + "' -o out.pdf in.prn 2>err");
  EXPECT_EQ(st, 1);
  std::string err = expect::read_file(d / "err");
  EXPECT_NE(err.find("no monospace font found"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(d / "out.pdf"));
}

}  // namespace
