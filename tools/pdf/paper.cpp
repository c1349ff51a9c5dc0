// Paper sizes from libpaper, read when first asked for; the PCL page sizes
// a stream may ask for, by libpaper's names.
#include "pdf/paper.h"

#include <paper.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace fjpdf {
namespace {

// libpaper's table is read once, and kept for the run.
void init() {
  static bool done = (paperinit(), true);
  (void)done;
}

Paper from(const struct paper* p) { return {papername(p), paperpswidth(p) / 72, paperpsheight(p) / 72}; }

// The PCL page sizes (ESC & l # A) of paper, by libpaper's names.
struct PclSize {
  int code;
  const char* name;
};
const PclSize kPclSizes[] = {{1, "executive"}, {2, "letter"}, {3, "legal"}, {6, "11x17"},
                             {25, "a5"},       {26, "a4"},     {27, "a3"}};

// "215.9 x 279.4 mm", to a tenth of a millimetre, without a trailing ".0".
std::string millimetres(double width_in, double height_in) {
  auto mm = [](double in) {
    char buf[32];
    double v = std::round(in * 254) / 10;
    std::snprintf(buf, sizeof buf, v == std::floor(v) ? "%.0f" : "%.1f", v);
    return std::string(buf);
  };
  return mm(width_in) + " x " + mm(height_in) + " mm";
}

std::string sized(const Paper& p) { return p.name + " (" + millimetres(p.width_in, p.height_in) + ")"; }

// What a printer can still print on: a hundredth of an inch over is none.
constexpr double kSlack = 0.01;

}  // namespace

std::optional<Paper> find_paper(std::string_view name) {
  init();
  const struct paper* p = paperinfo(std::string(name).c_str());
  if (!p) return std::nullopt;
  return from(p);
}

std::string paper_names() {
  init();
  std::string names;
  for (const struct paper* p = paperfirst(); p; p = papernext(p)) {
    if (!names.empty()) names += ", ";
    names += papername(p);
  }
  return names;
}

Paper system_paper(std::string* warning) {
  init();
  warning->clear();
  // An empty PAPERSIZE names no paper: the files are asked instead.
  if (const char* env = std::getenv("PAPERSIZE"); env && !*env) unsetenv("PAPERSIZE");
  char* name = systempapername();
  Paper letter = *find_paper("letter");
  if (!name) return letter;
  std::optional<Paper> p = find_paper(name);
  if (!p) {
    const char* env = std::getenv("PAPERSIZE");
    const char* conf = std::getenv("PAPERCONF");
    std::string where = env && *env ? "PAPERSIZE" : conf && *conf ? conf : systempapersizefile();
    *warning = "paper size '" + std::string(name) + "' (from " + where + ") is not one libpaper knows; using letter";
  }
  std::free(name);
  return p ? *p : letter;
}

std::string does_not_fit(const Page& page, const Paper& paper) {
  if (page.size) {
    auto known = std::find_if(std::begin(kPclSizes), std::end(kPclSizes),
                              [&](const PclSize& s) { return s.code == page.size; });
    std::optional<Paper> sheet = known != std::end(kPclSizes) ? find_paper(known->name) : std::nullopt;
    if (sheet && (sheet->width_in > paper.width_in + kSlack || sheet->height_in > paper.height_in + kSlack))
      return "it is a sheet of " + sized(*sheet) + ", which does not fit on the paper, " + sized(paper);
  }
  // The print: each glyph's cell, and half a cell below its baseline for
  // what descends, from the paper's top left corner.
  int64_t right = 0, bottom = 0;
  for (const Glyph& g : page.glyphs) {
    right = std::max(right, g.x + g.cell);
    bottom = std::max(bottom, g.y + g.cell / 2);
  }
  double width = kLeftOffsetInches + static_cast<double>(right) / kUnitsPerInch;
  double height = kTopMarginInches + static_cast<double>(bottom) / kUnitsPerInch;
  if (page.glyphs.empty() || (width <= paper.width_in + kSlack && height <= paper.height_in + kSlack)) return "";
  return "its print reaches " + millimetres(width, height) + " from the top left corner, beyond the paper, " +
         sized(paper);
}

}  // namespace fjpdf
