// Drawing interpreted pages with cairo: a PDF of every page, or a PNG of one,
// at true size, each glyph in its cell of the printer's grid.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/paper.h"
#include "pdf/pcl.h"

namespace fjpdf {

// The monospace font, regular and bold, found through fontconfig.
class Fonts;
struct FontsDeleter {
  void operator()(Fonts* f) const;
};
using FontsPtr = std::unique_ptr<Fonts, FontsDeleter>;

// DejaVu Sans Mono, else the system's monospace font; null, with the reason
// in error, when no monospace font is installed.
FontsPtr load_fonts(std::string& error);

// How far everything on the page is moved, right and down, in millimetres:
// for a printer that does not put the page where it should.
struct Offset {
  double x_mm = 0, y_mm = 0;
};

// How a PNG is encoded: black and white, one bit a pixel, as the printer
// would print it (a pixel is black where ink covers at least half of it);
// or as it used to be, RGB with libpng's own filters and level (kept to
// measure the first against).
enum class PngEncoding { one_bit, former_rgb };

// Appends the rendered document to out; false, with the reason in error,
// when cairo (or zlib) fails.
bool render_pdf(const std::vector<Page>& pages, const Paper& paper, Fonts& fonts,
                std::string& out, std::string& error, Offset offset = {});
bool render_png(const Page& page, const Paper& paper, Fonts& fonts, int dpi, std::string& out,
                std::string& error, Offset offset = {}, PngEncoding encoding = PngEncoding::one_bit);

// Gives back cairo's and fontconfig's caches; call once, after every Fonts
// is gone.
void release_font_caches();

}  // namespace fjpdf
