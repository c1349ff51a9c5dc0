// Labels and the shelf index through both programs: each label template's
// labels land where the sheet's labels are, within half a millimetre, and
// hold what fits; the index pages fit letter and A4 paper, each with its
// header and number, every entry and every file name on them; a sheet or a
// print larger than the paper is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "support/fat_images.h"
#include "support/files.h"
#include "support/pdf_words.h"
#include "support/run.h"
#include "support/tree.h"

namespace {

using fjtest::kPdfTool;
using fjtest::q;
using fjtest::Tree;
using fjtest::Word;
using fjtest::words;

constexpr double kPt = 25.4 / 72;  // millimetres a point
constexpr double kInch = 25.4;

fjtest::Result sh(const std::string& cmd) { return fjtest::shell(cmd); }

// The pages' text as pdftotext lays it out, each run of blanks one blank.
std::string layout_text(const std::string& pdf) {
  std::string text = sh("pdftotext -layout " + q(pdf) + " -").out, out;
  for (char c : text)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

const Word* find(const std::vector<Word>& w, const std::string& text) {
  for (const Word& x : w)
    if (x.text == text) return &x;
  return nullptr;
}

// How far below the baseline pdftotext puts a word's bottom, in points: a
// word printed at a known baseline, read back the same way.
double descent(const Tree& d, const std::string& paper) {
  fjtest::write_file(d / "ref.prn", "\x1b(s16.67H\x1b&a0h720VREF\x1b" "E");
  EXPECT_EQ(sh("'" + kPdfTool + "' --paper " + paper + " -o " + q(d / "ref.pdf") + " " + q(d / "ref.prn")).status, 0);
  std::vector<Word> w = words(d / "ref.pdf");
  EXPECT_EQ(w.size(), 1u);
  return w.empty() ? 0 : w[0].y1 - 72 * 1.5;  // the top margin and 720 decipoints
}

// A label sheet as its maker publishes it, in millimetres.
struct Sheet {
  const char* name;
  const char* paper;
  double width, height;
  int across, down;
  double left, top, pitch_x, pitch_y;
  int lines;  // the lines of text a label holds
};

const Sheet kSheets[] = {
    {"avery-5096", "letter", 2.75 * kInch, 2.75 * kInch, 3, 3, 0.125 * kInch, 0.5 * kInch, 2.75 * kInch,
     3 * kInch, 23},
    {"avery-5196", "letter", 2.75 * kInch, 2.75 * kInch, 3, 3, 0.125 * kInch, 0.5 * kInch, 2.75 * kInch,
     3 * kInch, 23},
    {"avery-l7666", "a4", 70, 52, 2, 5, 25, 18.5, 90, 52, 16},
};

void PrintTo(const Sheet& s, std::ostream* o) { *o << s.name; }

// The print starts 3/16 inch inside a label's corner, its first baseline
// three quarters of a line (1/10 inch) below that.
constexpr double kInset = 0.1875 * kInch;
constexpr double kFirstBaseline = kInset + 0.75 * kInch / 10;

class Labels : public ::testing::TestWithParam<Sheet> {};

// One more disk than a sheet holds: every label of the first sheet where
// its label is, the last one first on the second sheet.
TEST_P(Labels, LandTrueToSize) {
  const Sheet& s = GetParam();
  Tree d;
  const int n = s.across * s.down + 1;
  std::string disks;
  for (int i = 1; i <= n; ++i) {
    std::string name = "D" + std::to_string(100 + i);
    d.file(name + "/F.TXT", 10);
    disks += " " + q(d / name);
  }
  ASSERT_EQ(sh("cd " + q(d.path()) + " && '" FJ_BINARY "' --labels=" + s.name + " -o s.prn" + disks).status, 0);
  fjtest::Result r = sh("cd " + q(d.path()) + " && '" + kPdfTool + "' --paper " + s.paper + " -o s.pdf s.prn");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(sh("pdfinfo " + q(d / "s.pdf") + " | grep -Eq '^Pages: +2$'").status, 0);
  const double below = descent(d, s.paper);

  for (int page = 1; page <= 2; ++page) {
    std::vector<Word> w = words(d / "s.pdf", page);
    int first = page == 1 ? 1 : n, last = page == 1 ? n - 1 : n;
    for (int i = first; i <= last; ++i) {
      const Word* title = find(w, "D" + std::to_string(100 + i));
      ASSERT_TRUE(title) << "label " << i;
      int at = (i - 1) % (s.across * s.down);
      double corner_x = s.left + (at % s.across) * s.pitch_x;
      double corner_y = s.top + (at / s.across) * s.pitch_y;
      EXPECT_NEAR(title->x0 * kPt - kInset, corner_x, 0.5) << "label " << i;
      EXPECT_NEAR((title->y1 - below) * kPt - kFirstBaseline, corner_y, 0.5) << "label " << i;
    }
  }
}

// A disk of more files than fit: the names in columns as far as the label
// goes, the last place telling how many more; a long title on two lines;
// the volume label, the count and the free space; all inside the label.
TEST_P(Labels, HoldWhatFits) {
  const Sheet& s = GetParam();
  Tree d;
  std::string img = d / "big.img";
  ASSERT_EQ(sh("mformat -C -f 1440 -v SHELF1 -i " + q(img) + " ::").status, 0);
  for (int i = 1; i <= 100; ++i) d.file("src/F" + std::to_string(1000 + i) + ".TXT", 1);
  ASSERT_EQ(sh("mcopy -i " + q(img) + " " + q(d.path()) + "/src/* ::").status, 0);
  const std::string title = "A TITLE OF FIFTY NINE CHARACTERS THAT TAKES TWO LINES, SAID";
  ASSERT_EQ(sh("cd " + q(d.path()) + " && '" FJ_BINARY "' --labels=" + s.name + " -t '" + title +
               "' -o s.prn big.img").status, 0);
  ASSERT_EQ(sh("cd " + q(d.path()) + " && '" + kPdfTool + "' --paper " + s.paper + " -o s.pdf s.prn").status, 0);
  std::vector<Word> w = words(d / "s.pdf");

  // Four lines before the names (the title's second, the volume, the
  // counts, a blank one), three names a line.
  const int places = (s.lines - 5) * 3;
  for (int i = 1; i < places; ++i) EXPECT_TRUE(find(w, "F" + std::to_string(1000 + i) + ".TXT")) << i;
  EXPECT_FALSE(find(w, "F" + std::to_string(1000 + places) + ".TXT"));
  EXPECT_TRUE(find(w, "+" + std::to_string(100 - places + 1)));
  std::string text = layout_text(d / "s.pdf");
  std::string free = sh("'" FJ_BINARY "' --list=json " + q(img) + " | jq .free").out;
  free.erase(free.find_last_not_of('\n') + 1);
  for (std::string shown : {std::string("A TITLE OF FIFTY NINE CHARACTERS THAT"), std::string("TAKES TWO LINES, SAID"),
                            std::string("Volume: SHELF1"), "Files: 100 Bytes free: " + free})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
  EXPECT_EQ(sh("pdffonts " + q(d / "s.pdf") + " | grep -q 'Mono-Bold'").status, 0);
  for (const Word& x : w) {
    EXPECT_GE(x.x0 * kPt, s.left) << x.text;
    EXPECT_LE(x.x1 * kPt, s.left + s.width) << x.text;
    EXPECT_GE(x.y0 * kPt, s.top) << x.text;
    EXPECT_LE(x.y1 * kPt, s.top + s.height) << x.text;
  }
}

INSTANTIATE_TEST_SUITE_P(Shelf, Labels, ::testing::ValuesIn(kSheets),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
                           return n;
                         });

// A page is printed only on paper it fits: the sheet a label stream asks
// for, or a sleeve's print, against the paper chosen; both sizes named.
TEST(Shelf, WhatDoesNotFitThePaperIsRefused) {
  Tree d;
  d.file("disk/A.TXT", 1);
  struct Case {
    const char* make;  // the floppyjacket arguments before the disk
    const char* paper;
    int status;
    const char* message;
  } cases[] = {
      {"--labels=avery-l7666", "letter", 1,
       "page 1: it is a sheet of a4 (210 x 297 mm), which does not fit on the paper, letter (215.9 x 279.4 mm)"},
      {"--labels=avery-5096", "a4", 1, "a sheet of letter (215.9 x 279.4 mm), which does not fit on the paper, a4"},
      {"--labels=avery-5096", "legal", 0, ""},
      {"-s 3", "a5", 1, "page 1: its print reaches 199.9 x "},
      {"-s 5", "executive", 1, "beyond the paper, executive (184.2 x 266.7 mm)"},
      {"-s 3", "A4", 0, ""},
      {"--index", "a5", 1, "beyond the paper, a5 (148 x 210 mm)"},
      {"--index", "letter", 0, ""},
      {"--index", "a4", 0, ""},
  };
  for (const Case& c : cases) {
    std::string what = std::string(c.make) + " on " + c.paper;
    ASSERT_EQ(sh("cd " + q(d.path()) + " && '" FJ_BINARY "' " + c.make + " -o s.prn disk").status, 0) << what;
    std::remove((d / "s.pdf").c_str());
    fjtest::Result r = sh("cd " + q(d.path()) + " && '" + kPdfTool + "' --paper " + c.paper + " -o s.pdf s.prn");
    EXPECT_EQ(r.status, c.status) << what << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << what << ": " << r.err;
    EXPECT_EQ(fjtest::exists(d / "s.pdf"), c.status == 0) << what;
  }
}

// Two disks, one of more entries than a sleeve's 200 rows and some deep
// paths, sharing file names: every entry in its disk's part, the names in
// byte order with the disks that hold them, a header and the page's number
// on top of every page, on letter and on A4.
TEST(Shelf, IndexHasEveryEntryOnNumberedPages) {
  Tree d;
  for (int i = 0; i < 230; ++i) d.file("big/DIR" + std::to_string(i / 50) + "/N" + std::to_string(1000 + i) + ".DAT", i);
  d.file("big/COMMON.TXT", 5);
  d.file("big/A/VERYLONG/PATHNAME/THATGOES/DEEPER/THANTHE/COLUMNOF/PATHSIS/ZEBRA.TXT", 7);
  d.file("small/COMMON.TXT", 6);
  d.file("small/SUB/ALPHA.TXT", 1);
  for (const char* paper : {"letter", "a4"}) {
    ASSERT_EQ(sh("cd " + q(d.path()) + " && '" FJ_BINARY "' --index -o s.prn big small").status, 0);
    fjtest::Result r = sh("cd " + q(d.path()) + " && '" + kPdfTool + "' --paper " + paper + " -o s.pdf s.prn");
    ASSERT_EQ(r.status, 0) << r.err;
    int pages = std::stoi(sh("pdfinfo " + q(d / "s.pdf") + " | sed -n 's/^Pages: *//p'").out);
    // 245 entries of the first disk (two paths of a line of their own), 3
    // of the second, then 233 names below them: 76 lines a page.
    EXPECT_EQ(pages, 7) << paper;
    for (int p = 1; p <= pages; ++p) {
      std::vector<Word> w = words(d / "s.pdf", p);
      ASSERT_GE(w.size(), 4u) << paper << " page " << p;
      EXPECT_EQ(w[0].text, "SHELF");
      EXPECT_EQ(w[1].text, "INDEX");
      EXPECT_EQ(w[2].text, "Page");
      EXPECT_EQ(w[3].text, std::to_string(p));
      EXPECT_LT(w[0].y1, 72 * 0.75) << paper << " page " << p;  // the top line
    }
    std::string all = layout_text(d / "s.pdf");
    for (int i = 0; i < 230; ++i) {
      std::string path = "\\DIR" + std::to_string(i / 50) + "\\N" + std::to_string(1000 + i) + ".DAT";
      EXPECT_EQ(fjtest::count(all, path + " "), 1u) << path;
    }
    for (const char* shown : {"DISK 1 BIG", "DISK 2 SMALL", "\\A\\VERYLONG\\PATHNAME\\THATGOES\\DEEPER\\THANTHE\\COLUMNOF\\PATHSIS\\ZEBRA.TXT",
                              "\\SUB\\", "Format: host", "Files: 245", "FILE NAMES AND THE DISKS THAT HOLD THEM",
                              "COMMON.TXT 1 BIG, 2 SMALL", "ZEBRA.TXT 1 BIG"})
      EXPECT_NE(all.find(shown), std::string::npos) << paper << ": " << shown;
    size_t names = all.find("FILE NAMES AND");
    size_t alpha = all.find("ALPHA.TXT", names), common = all.find("COMMON.TXT", names),
           n1000 = all.find("N1000.DAT", names), zebra = all.find("ZEBRA.TXT", names);
    EXPECT_TRUE(names < alpha && alpha < common && common < n1000 && n1000 < zebra) << paper;
  }
}

}  // namespace
