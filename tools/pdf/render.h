// Drawing interpreted pages with cairo: a PDF of every page, or a PNG of one,
// at true size, each glyph in its cell of the printer's grid.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/pcl.h"

namespace fjpdf {

struct Paper {
  const char* name;
  double width_in;
  double height_in;
};

// "letter" or "a4"; null for any other name.
const Paper* find_paper(std::string_view name);

// The monospace font, regular and bold, found through fontconfig.
class Fonts;
struct FontsDeleter {
  void operator()(Fonts* f) const;
};
using FontsPtr = std::unique_ptr<Fonts, FontsDeleter>;

// DejaVu Sans Mono, else the system's monospace font; null, with the reason
// in error, when no monospace font is installed.
FontsPtr load_fonts(std::string& error);
// The file the regular face was loaded from.
std::string font_file(const Fonts& fonts);

// Appends the rendered document to out; false, with the reason in error,
// when cairo fails.
bool render_pdf(const std::vector<Page>& pages, const Paper& paper, Fonts& fonts,
                std::string& out, std::string& error);
bool render_png(const Page& page, const Paper& paper, Fonts& fonts, int dpi, std::string& out,
                std::string& error);

// Gives back cairo's and fontconfig's caches; call once, after every Fonts
// is gone.
void release_font_caches();

}  // namespace fjpdf
