// The README's pictures against what this build makes of the sample disk
// (docs/pictures.sh, which make pictures runs): the form's text exactly; a
// PNG pixel by pixel, up to what another cairo or FreeType may draw
// differently: an edge moved by a pixel or two. A picture made by an older
// build, or by hand, fails.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/run.h"
#include "support/tree.h"

namespace {

std::string q(const std::string& s) { return "'" + s + "'"; }
using fjtest::read_file;
using fjtest::Tree;

const std::string kDocs = std::string(FJ_SOURCE_DIR) + "/docs";

// A PNG as floppyjacket-pdf writes it: 1-bit grey, every row unfiltered.
struct Bitmap {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> black;  // one byte a pixel, 1 for ink
  std::string error;           // why it could not be read
};

uint32_t be32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
         uint8_t(s[at + 3]);
}

Bitmap decode(const std::string& png) {
  Bitmap b;
  if (png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return b.error = "not a PNG", b;
  std::string packed;
  for (size_t at = 8; at + 12 <= png.size();) {
    uint32_t n = be32(png, at);
    std::string type = png.substr(at + 4, 4);
    if (at + 12 + n > png.size()) return b.error = "cut short", b;
    if (type == "IHDR") {
      b.width = be32(png, at + 8);
      b.height = be32(png, at + 12);
      if (png[at + 16] != 1 || png[at + 17] != 0) return b.error = "not 1-bit grey", b;
    } else if (type == "IDAT") {
      packed += png.substr(at + 8, n);
    }
    at += 12 + n;
  }
  const size_t row = (b.width + 7) / 8 + 1;
  std::vector<uint8_t> raw(row * b.height);
  uLongf size = raw.size();
  if (b.width == 0 || uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(packed.data()), packed.size()) != Z_OK ||
      size != raw.size())
    return b.error = "its pixels do not inflate to its size", b;
  b.black.resize(size_t(b.width) * b.height);
  for (uint32_t y = 0; y < b.height; ++y) {
    const uint8_t* r = &raw[y * row];
    if (r[0] != 0) return b.error = "a filtered row: not written by floppyjacket-pdf", b;
    for (uint32_t x = 0; x < b.width; ++x) b.black[size_t(y) * b.width + x] = !(r[1 + x / 8] & (0x80 >> (x % 8)));
  }
  return b;
}

// Ink of `a` with no ink of `b` within `reach` pixels; the first such
// pixel in *where.
size_t unmatched(const Bitmap& a, const Bitmap& b, int reach, std::string* where) {
  size_t n = 0;
  const int w = int(a.width), h = int(a.height);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!a.black[size_t(y) * w + x]) continue;
      bool near = false;
      for (int dy = -reach; dy <= reach && !near; ++dy)
        for (int dx = -reach; dx <= reach && !near; ++dx) {
          int yy = y + dy, xx = x + dx;
          near = yy >= 0 && yy < h && xx >= 0 && xx < w && b.black[size_t(yy) * w + xx];
        }
      if (!near && n++ == 0) *where = std::to_string(x) + "," + std::to_string(y);
    }
  return n;
}

class Pictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    made_ = new Tree;
    fjtest::Result r = fjtest::shell("sh " + q(kDocs + "/pictures.sh") + " " + q(FJ_BUILD_DIR) + " " + q(made_->path()));
    ASSERT_EQ(r.status, 0) << r.err;
  }
  static void TearDownTestSuite() {
    delete made_;
    made_ = nullptr;
  }
  static Tree* made_;
};
Tree* Pictures::made_ = nullptr;

TEST_F(Pictures, EachPngIsWhatTheBuildDraws) {
  for (const char* name : {"sleeve.png", "labels.png", "index.png"}) {
    Bitmap now = decode(read_file(made_->path(name))), kept = decode(read_file(kDocs + "/" + name));
    ASSERT_EQ(now.error, "") << name << " as made";
    ASSERT_EQ(kept.error, "") << "docs/" << name << ": run make pictures";
    ASSERT_EQ(kept.width, now.width) << name;
    ASSERT_EQ(kept.height, now.height) << name;
    std::string where;
    EXPECT_EQ(unmatched(kept, now, 2, &where), 0u) << "docs/" << name << " has ink the build does not draw, first at "
                                                  << where << ": run make pictures";
    EXPECT_EQ(unmatched(now, kept, 2, &where), 0u) << "the build draws ink docs/" << name << " lacks, first at "
                                                  << where << ": run make pictures";
  }
}

TEST_F(Pictures, TheFormIsTheProgramsAndTheReadmeShowsIt) {
  std::string form = read_file(made_->path("form.txt"));
  ASSERT_NE(form.find("OUTPUT FILE NAME"), std::string::npos) << form;
  EXPECT_EQ(read_file(kDocs + "/form.txt"), form) << "run make pictures";
  // The README shows the form as its code block, each line indented.
  std::string readme = read_file(std::string(FJ_SOURCE_DIR) + "/README.md"), block;
  for (const std::string& line : fjtest::lines(form)) block += line.empty() ? "\n" : "    " + line + "\n";
  while (block.size() > 1 && block.compare(block.size() - 2, 2, "\n\n") == 0) block.pop_back();
  EXPECT_NE(readme.find(block), std::string::npos) << "README.md's screen is not docs/form.txt:\n" << block;
  for (const char* name : {"docs/sleeve.png", "docs/labels.png", "docs/index.png"})
    EXPECT_NE(readme.find(std::string("](") + name + ")"), std::string::npos) << name;
}

// The comparison itself: a picture whose text moved by a column differs.
TEST_F(Pictures, ATextMovedByAColumnIsSeen) {
  Bitmap kept = decode(read_file(made_->path("sleeve.png")));
  ASSERT_EQ(kept.error, "");
  Bitmap moved = kept;
  const int cell = 18;  // a column at 16.67 characters an inch, 300 dpi
  for (uint32_t y = 0; y < kept.height; ++y)
    for (uint32_t x = 0; x < kept.width; ++x)
      moved.black[size_t(y) * kept.width + x] = x >= cell && kept.black[size_t(y) * kept.width + x - cell];
  std::string where;
  EXPECT_GT(unmatched(moved, kept, 2, &where) + unmatched(kept, moved, 2, &where), 1000u);
}

}  // namespace
