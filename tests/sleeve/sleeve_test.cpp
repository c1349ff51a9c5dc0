// Both sleeves, written through a real port file, against sleeves built
// independently item by item; and where their texts land on the page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/rows.h"
#include "platform/stdio.h"
#include "sleeve/expected.h"
#include "sleeve/five_inch.h"
#include "sleeve/stream.h"
#include "sleeve/three_inch.h"

namespace {

using expect::ESC;
using expect::rep;

// A catalogue of n rows: the root header, then file rows with a directory
// header every tenth row. Rows past 200 are counted but not kept.
std::vector<std::string> catalogue(int n) {
  std::vector<std::string> rows(kRowCount);
  for (int i = 0; i < n && i < kRowCount; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05d.TXT", i);
    if (i == 0) rows[i] = "[ROOT DIRECTORY]";
    else if (i % 10 == 0) rows[i] = "[DIR" + std::to_string(i) + "]";
    else rows[i] = expect::file_row(name, "04-09-91", i * 37L);
  }
  return rows;
}

// The example tree: root R1 R2, GAMES (G1 G2, SAVE (S1)), TOOLS (T1).
std::vector<std::string> example_tree() {
  std::vector<std::string> rows(kRowCount);
  const char* names[] = {"R1", "R2", nullptr, "G1", "G2", nullptr, "S1", nullptr, "T1"};
  const char* dirs[] = {"", "", "[GAMES]", "", "", "[SAVE]", "", "[TOOLS]", ""};
  rows[0] = "[ROOT DIRECTORY]";
  for (int i = 0; i < 9; ++i)
    rows[i + 1] = names[i] ? expect::file_row(names[i], "04-09-91", 452) : dirs[i];
  return rows;
}

// A 30-character row (a file dated 2000 on) in every column of both sleeves.
std::vector<std::string> wide_rows() {
  std::vector<std::string> rows = catalogue(200);
  for (int i : {0 + 1, 42, 44, 84, 88, 128, 142, 171, 195})
    rows[i] = expect::file_row("100%DONE.TXT", "01-01-100", 1234567);
  return rows;
}

void load(const std::vector<std::string>& rows) {
  std::memset(entries, 0, sizeof entries);
  for (int i = 0; i < kRowCount; ++i) std::strcpy(entries[i], rows[i].c_str());
}

using Layout = void (*)(const char*, int32_t, int32_t);

// Writes one sleeve to a real file through port LPT1 and returns its bytes.
std::string print(Layout layout, const std::string& title, int32_t count, int32_t free_space) {
  expect::TempDir dir;
  std::string path = dir / "sleeve.prn";
  setenv("FLOPPYJACKET_LPT1", path.c_str(), 1);
  prn_choice = dos::fopen("LPT1", "w");
  EXPECT_NE(prn_choice, nullptr);
  if (!prn_choice) return {};
  layout(title.c_str(), count, free_space);
  EXPECT_EQ(dos::fclose(prn_choice), 0);
  prn_choice = nullptr;
  unsetenv("FLOPPYJACKET_LPT1");
  return expect::read_file(path);
}

struct Case {
  const char* name;
  std::string title;
  std::function<std::vector<std::string>()> rows;
  int32_t count;
  int32_t free_space;
};

const std::string kTitle59 = "100% " + rep('X', 50) + " %s%d";  // 5 + 50 + 4 = 59

std::vector<Case> cases() {
  return {
      {"empty_disk", "MY DISK", [] { return catalogue(1); }, 1, 1457664},
      {"example_tree", "GAMES", example_tree, 10, 700 * 2 * 512},
      {"rows_128", "T", [] { return catalogue(128); }, 128, 0},
      {"rows_150", "T", [] { return catalogue(150); }, 150, 5},
      {"rows_172", "T", [] { return catalogue(172); }, 172, 12345},
      {"rows_196", "T", [] { return catalogue(196); }, 196, 12345},
      {"rows_250", "T", [] { return catalogue(250); }, 250, 12345},
      {"files_40000", "BIG", [] { return catalogue(200); }, 40001, 12345},
      {"title_empty", "", [] { return catalogue(3); }, 3, 1},
      {"title_59_percent", kTitle59, [] { return catalogue(3); }, 3, 1},
      {"row_30_everywhere", "WIDE", wide_rows, 200, 9999999},
      {"free_10_digits", "T", [] { return catalogue(2); }, 2, 2147483647},
      {"free_negative", "T", [] { return catalogue(2); }, 2, -2147483647 - 1},
  };
}

TEST(Sleeve, BothSizesByteForByte) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> rows = c.rows();
    load(rows);
    EXPECT_EQ(print(three_inch, c.title, c.count, c.free_space),
              expect::three_inch(c.title, rows, c.count, c.free_space));
    load(rows);
    EXPECT_EQ(print(five_inch, c.title, c.count, c.free_space),
              expect::five_inch(c.title, rows, c.count, c.free_space));
  }
}

TEST(Sleeve, ThreeInchFirstLinesLineFeedsFoldAndEnd) {
  load(catalogue(1));
  std::string out = print(three_inch, "MY DISK", 1, 1457664);
  std::string first = ESC + "(s16.67H" + ESC + "&l12D" + rep(' ', 8) + rep('_', 83) + "\r\n\r\r\r\n" +
                      "       |          . " + ESC + "(s3B" + "MY DISK" + ESC + "(s0B" + ESC + "&a80C" +
                      ".          |\r\r\n" + ESC + "(s6V" + "       |          ." +
                      " Files on this disk:         0" + ESC + "&a60C" + "Bytes free: 1457664" + ESC +
                      "&a80C" + ".          |\r\r\n";
  EXPECT_EQ(out.substr(0, first.size()), first);
  EXPECT_EQ(expect::count(out, "\n"), 97u);
  // The fold line is 130 characters as written; the stream adds two CRs.
  size_t fold = out.find(rep(' ', 8) + rep('_', 10) + ". ");
  ASSERT_NE(fold, std::string::npos);
  size_t lower = out.find(rep(' ', 18) + "|" + ESC + "&a34C", fold);
  EXPECT_EQ(lower - fold, 132u);
  EXPECT_EQ(out.substr(lower - 5, 5), "\r\n\r\r\n");
  EXPECT_EQ(out.substr(out.size() - 2), ESC + "E");
}

TEST(Sleeve, FiveInchFirstLinesLineFeedsFoldAndEnd) {
  load(catalogue(1));
  std::string out = print(five_inch, "", 1, 1457664);
  std::string first = ESC + "(s16.67H" + ESC + "&l12D" + rep(' ', 8) + rep('_', 114) + "\r\n\r\r\n\r" +
                      "       |          ." + ESC + "&a32C" + ESC + "(s3B" + ESC + "(s0B" + ESC + "&a111C" +
                      ".          |\r\r\n" + ESC + "(s6V" + "       |          ." + ESC + "&a31C" +
                      " Files on this disk:         0" + ESC + "&a76C" + "Bytes free: 1457664" + ESC +
                      "&a111C" + ".          |\r\r\n";
  EXPECT_EQ(out.substr(0, first.size()), first);
  EXPECT_EQ(expect::count(out, "\n"), 107u);
  size_t fold = out.find(rep(' ', 8) + rep('_', 10) + ". ");
  ASSERT_NE(fold, std::string::npos);
  size_t lower = out.find(rep(' ', 18) + "|" + ESC + "&a32C", fold);
  EXPECT_EQ(lower - fold, 127u);  // 125 written, two CRs added
  EXPECT_EQ(out.substr(out.size() - 2), ESC + "E");
}

TEST(Sleeve, ExtraFilesBoxOnlyForRowsPast128) {
  for (int n : {1, 127, 128, 129, 150, 172, 200}) {
    SCOPED_TRACE(n);
    load(catalogue(n));
    std::string out = print(three_inch, "T", n, 0);
    size_t boxed = n <= 128 ? 0 : std::min(n, 172) - 128;
    EXPECT_EQ(expect::count(out, ESC + "&a85C"), boxed);
    EXPECT_NE(out.find("EXTRA FILES (IF ANY) LISTED BELOW"), std::string::npos);
    EXPECT_NE(out.find("SLIP INSIDE SLEEVE WITH DISKETTE." + ESC + "E"), std::string::npos);
  }
}

// The page as the printer lays it out: printable bytes advance one column,
// CR returns to column 0, LF goes down a line, ESC &a<n>C moves to column n;
// other commands take no room.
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

// Checks that cells [from, to] of a line hold text (every second cell when
// step is 2).
void expect_run(const std::string& line, size_t from, const std::string& text, size_t step = 1) {
  for (size_t k = 0; k < text.size(); ++k) {
    size_t col = from + k * step;
    ASSERT_LT(col, line.size()) << "line too short: " << line;
    EXPECT_EQ(line[col], text[k]) << "column " << col << " of: " << line;
  }
}

TEST(Sleeve, ThreeInchPageGeometry) {
  std::vector<std::string> rows = catalogue(200);
  load(rows);
  std::vector<std::string> page = render(print(three_inch, "TITLE", 200, 1457664));
  ASSERT_EQ(page.size(), 98u);
  expect_run(page[0], 8, rep('_', 83));
  EXPECT_EQ(page[0].size(), 91u);
  EXPECT_EQ(page[1], "");
  for (int l = 2; l <= 45; ++l) {
    SCOPED_TRACE(l);
    expect_run(page[l], 7, "|" + rep(' ', 10) + ".");
    expect_run(page[l], 80, "." + rep(' ', 10) + "|");
    EXPECT_EQ(page[l].size(), 92u);
    if (l >= 4) {
      expect_run(page[l], 20, rows[l - 4]);
      expect_run(page[l], 49, "|" + rows[l - 4 + 42]);
    }
  }
  expect_run(page[2], 20, "TITLE");
  expect_run(page[3], 20, "Files on this disk:       199");
  expect_run(page[3], 60, "Bytes free: 1457664");
  expect_run(page[46], 8, rep('_', 10));
  expect_run(page[46], 18, rep('.', 32), 2);
  expect_run(page[46], 19, rep(' ', 31), 2);
  expect_run(page[46], 81, rep('_', 10));
  expect_run(page[46], 94, "EXTRA FILES (IF ANY) LISTED BELOW");
  EXPECT_EQ(page[46].size(), 127u);
  EXPECT_EQ(page[47], "");
  for (int i = 0; i < 44; ++i) {
    SCOPED_TRACE(i);
    const std::string& line = page[48 + i];
    EXPECT_EQ(line.substr(0, 19), rep(' ', 18) + "|");
    expect_run(line, 34, rows[84 + i]);
    expect_run(line, 80, "|");
    if (128 + i < 172) expect_run(line, 85, "| " + rows[128 + i] + " |");
    EXPECT_EQ(line.size(), 128 + i < 172 ? 87 + rows[128 + i].size() + 2 : 81u);
  }
  EXPECT_EQ(page[92], rep(' ', 19) + rep('_', 61));
  EXPECT_EQ(page[93], "");
  EXPECT_EQ(page[96], "");
  expect_run(page[97], 13, "CUT OUT EXTRA FILES");
}

TEST(Sleeve, FiveInchPageGeometry) {
  std::vector<std::string> rows = catalogue(200);
  load(rows);
  std::vector<std::string> page = render(print(five_inch, "TITLE", 200, 1457664));
  ASSERT_EQ(page.size(), 108u);
  expect_run(page[0], 8, rep('_', 114));
  EXPECT_EQ(page[0].size(), 122u);
  EXPECT_EQ(page[1], "");
  for (int l = 2; l <= 47; ++l) {
    SCOPED_TRACE(l);
    expect_run(page[l], 7, "|" + rep(' ', 10) + ".");
    expect_run(page[l], 111, "." + rep(' ', 10) + "|");
    EXPECT_EQ(page[l].size(), 123u);
    if (l >= 4) {
      expect_run(page[l], 32, rows[l - 4]);
      expect_run(page[l], 66, rows[l - 4 + 44]);
    }
  }
  expect_run(page[2], 32, "TITLE");
  expect_run(page[3], 32, "Files on this disk:       199");
  expect_run(page[3], 76, "Bytes free: 1457664");
  expect_run(page[48], 8, rep('_', 10));
  expect_run(page[48], 18, rep('.', 47), 2);
  expect_run(page[48], 19, rep(' ', 47), 2);
  expect_run(page[48], 112, rep('_', 10));
  EXPECT_EQ(page[48].size(), 122u);
  EXPECT_EQ(page[49], "");
  for (int i = 0; i < 54; ++i) {
    SCOPED_TRACE(i);
    const std::string& line = page[50 + i];
    EXPECT_EQ(line.substr(0, 19), rep(' ', 18) + "|");
    expect_run(line, 32, rows[88 + i]);
    expect_run(line, 66, rows[142 + i]);
    EXPECT_EQ(line.size(), 112u);
    EXPECT_EQ(line[111], '|');
  }
  EXPECT_EQ(page[104], rep(' ', 19) + rep('_', 92));
  EXPECT_EQ(page[105], "");
  expect_run(page[107], 55, "TAPE OR GLUE FLAPS TO BACK.");
}

}  // namespace
