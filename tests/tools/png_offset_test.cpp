// floppyjacket-pdf's black-and-white PNG against the former RGB one, and --offset: every
// glyph moved by it, in the PDF and in the PNG.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "pdf/pcl.h"
#include "pdf/render.h"
#include "support/files.h"
#include "support/pdf_words.h"
#include "support/run.h"
#include "support/sleeve.h"
#include "support/tree.h"

namespace {

using fjtest::kPdfTool;
using fjtest::words;

// The sleeve both tests look at: 3½ inches, 150 rows.
std::string sample_sleeve() {
  return fjtest::sleeve('3', "MY DISK", fjtest::numbered_files(150), 150, 1213952);
}

// The fonts, loaded once and given back with fontconfig's caches at the end.
fjpdf::FontsPtr loaded;
fjpdf::Fonts& fonts() {
  std::string error;
  if (!loaded) loaded = fjpdf::load_fonts(error);
  EXPECT_TRUE(loaded) << error;
  return *loaded;
}

class PngOutput : public ::testing::Test {
 protected:
  static void TearDownTestSuite() {
    loaded.reset();
    fjpdf::release_font_caches();
  }
};

fjpdf::Page sleeve_page() {
  auto pages = fjpdf::interpret(sample_sleeve());
  EXPECT_EQ(pages.size(), 1u);
  return pages.at(0);
}

// A PNG's pixels as grey levels, one byte each, as cairo reads them back;
// empty when an RGB pixel is not grey.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> grey;
};

cairo_status_t read_from(void* closure, unsigned char* data, unsigned int length) {
  auto* at = static_cast<std::pair<const std::string*, size_t>*>(closure);
  if (at->second + length > at->first->size()) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, at->first->data() + at->second, length);
  at->second += length;
  return CAIRO_STATUS_SUCCESS;
}

Picture decode(const std::string& png) {
  std::pair<const std::string*, size_t> at{&png, 0};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(read_from, &at);
  Picture p;
  EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    p.width = cairo_image_surface_get_width(s);
    p.height = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        uint32_t v;
        std::memcpy(&v, d + y * stride + 4 * x, 4);
        unsigned char r = v >> 16 & 0xFF, g = v >> 8 & 0xFF, b = v & 0xFF;
        if (r != g || g != b) {
          cairo_surface_destroy(s);
          return {};
        }
        p.grey.push_back(r);
      }
  }
  cairo_surface_destroy(s);
  return p;
}

// One bit a pixel: black where the former picture was at least half
// black, white elsewhere, and much smaller than the grey picture was; also
// moved by a fraction of a pixel, so that other glyphs straddle the rows
// where the page's drawing is cut into bands.
TEST_F(PngOutput, BlackAndWhiteFromTheFormerPixels) {
  const fjpdf::Paper paper = *fjpdf::find_paper("letter");
  fjpdf::Page page = sleeve_page();
  for (fjpdf::Offset offset : {fjpdf::Offset{0, 0}, fjpdf::Offset{0.37, 5.53}}) {
    SCOPED_TRACE(offset.y_mm);
    std::string bits, rgb, error;
    ASSERT_TRUE(fjpdf::render_png(page, paper, fonts(), 300, bits, error, offset)) << error;
    ASSERT_TRUE(fjpdf::render_png(page, paper, fonts(), 300, rgb, error, offset, fjpdf::PngEncoding::former_rgb))
        << error;
    // IHDR: 2550 x 3300, bit depth 1, colour type 0 (grey).
    ASSERT_GT(bits.size(), 33u);
    EXPECT_EQ(bits.substr(12, 4), "IHDR");
    EXPECT_EQ(bits.substr(16, 8), std::string("\0\0\x09\xF6\0\0\x0C\xE4", 8));
    EXPECT_EQ(bits[24], 1);
    EXPECT_EQ(bits[25], 0);
    Picture a = decode(bits), b = decode(rgb);
    ASSERT_EQ(a.width, 2550);
    ASSERT_EQ(a.height, 3300);
    ASSERT_EQ(b.grey.size(), a.grey.size());
    size_t ink = 0, wrong = 0;
    for (size_t i = 0; i < a.grey.size(); ++i) {
      ink += a.grey[i] == 0;
      wrong += a.grey[i] != (b.grey[i] < 128 ? 0 : 255);
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_GT(ink, 10000u);
    // A page of 8.4 million pixels, most of them white.
    EXPECT_LT(bits.size(), 100u * 1024);
  }
}

// Whole millimetres of 25.4 are whole pixels at 300 dpi: the same picture, moved.
TEST_F(PngOutput, OffsetMovesThePicture) {
  const fjpdf::Paper paper = *fjpdf::find_paper("letter");
  fjpdf::Page page = sleeve_page();
  std::string plain, moved, error;
  ASSERT_TRUE(fjpdf::render_png(page, paper, fonts(), 300, plain, error)) << error;
  ASSERT_TRUE(fjpdf::render_png(page, paper, fonts(), 300, moved, error, {25.4, -25.4})) << error;
  Picture a = decode(plain), b = decode(moved);
  ASSERT_EQ(a.grey.size(), b.grey.size());
  int differ = 0;
  for (int y = 300; y < a.height; ++y)
    for (int x = 0; x + 300 < a.width; ++x)
      differ += a.grey[size_t(y) * a.width + x] != b.grey[size_t(y - 300) * b.width + x + 300];
  EXPECT_EQ(differ, 0);
  EXPECT_FALSE(a.grey == b.grey);
}

TEST(PdfOffset, EveryWordMovesByTheOffset) {
  fjtest::Tree d;
  fjtest::write_file(d / "s.prn", sample_sleeve());
  for (auto [arg, dx_mm, dy_mm] : {std::tuple{"--offset=4.5,-3", 4.5, -3.0}, {"--offset -2,7.25", -2.0, 7.25}}) {
    ASSERT_EQ(fjtest::shell("cd '" + d.path() + "' && '" + kPdfTool + "' -o plain.pdf s.prn && '" + kPdfTool +
                            "' " + arg + " -o moved.pdf s.prn").status, 0) << arg;
    auto a = words(d / "plain.pdf"), b = words(d / "moved.pdf");
    ASSERT_EQ(a.size(), b.size()) << arg;
    ASSERT_GT(a.size(), 300u);
    int off = 0;
    for (size_t i = 0; i < a.size(); ++i)
      off += a[i].text != b[i].text || std::fabs(b[i].x0 - a[i].x0 - dx_mm * 72 / 25.4) > 0.01 ||
             std::fabs(b[i].y0 - a[i].y0 - dy_mm * 72 / 25.4) > 0.01;
    EXPECT_EQ(off, 0) << arg;
  }
}

}  // namespace
