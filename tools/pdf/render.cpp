// Drawing interpreted pages with cairo: the monospace faces fontconfig
// finds, each glyph placed in its cell of the printer's grid, the pages as
// one PDF or a page as a PNG (black and white drawn band by band and
// written as its rows are ready, or cairo's RGB).
#include "pdf/render.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>


#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/cp437.h"
#include "pdf/one_bit_png.h"

namespace fjpdf {
namespace {

struct Face {
  FcPattern* pattern = nullptr;
  cairo_font_face_t* face = nullptr;
  cairo_scaled_font_t* lookup = nullptr;  // for glyph indices only
  std::unordered_map<char32_t, unsigned long> glyphs;
};

}  // namespace

class Fonts {
 public:
  Face regular, bold;
  double advance = 0.6;  // the font's advance width, in em
};

namespace {

void free_face(Face& f) {
  if (f.lookup) cairo_scaled_font_destroy(f.lookup);
  if (f.face) cairo_font_face_destroy(f.face);
  if (f.pattern) FcPatternDestroy(f.pattern);
  f = Face{};
}

cairo_font_options_t* font_options() {
  cairo_font_options_t* o = cairo_font_options_create();
  // Positions come from the grid, never from hinted metrics.
  cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
  // Grey edges whatever the surface, so the ink's coverage is the same on
  // every surface.
  cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
  return o;
}

// The best match for the family and weight, if it is a monospace font.
FcPattern* match_mono(const char* family, int weight) {
  FcPattern* want = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  if (!want) return nullptr;
  FcPatternAddInteger(want, FC_WEIGHT, weight);
  FcPatternAddInteger(want, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, want, FcMatchPattern);
  FcDefaultSubstitute(want);
  FcResult result;
  FcPattern* got = FcFontMatch(nullptr, want, &result);
  FcPatternDestroy(want);
  int spacing = 0;
  if (got && (FcPatternGetInteger(got, FC_SPACING, 0, &spacing) != FcResultMatch ||
              spacing != FC_MONO)) {
    FcPatternDestroy(got);
    got = nullptr;
  }
  return got;
}

bool open_face(Face& f, int weight) {
  for (const char* family : {"DejaVu Sans Mono", "monospace"}) {
    f.pattern = match_mono(family, weight);
    if (f.pattern) break;
  }
  if (!f.pattern) return false;
  f.face = cairo_ft_font_face_create_for_pattern(f.pattern);
  cairo_matrix_t size, ctm;
  cairo_matrix_init_scale(&size, 1000, 1000);
  cairo_matrix_init_identity(&ctm);
  cairo_font_options_t* o = font_options();
  f.lookup = cairo_scaled_font_create(f.face, &size, &ctm, o);
  cairo_font_options_destroy(o);
  return cairo_scaled_font_status(f.lookup) == CAIRO_STATUS_SUCCESS;
}

unsigned long glyph_index(Face& f, char32_t ch) {
  auto it = f.glyphs.find(ch);
  if (it != f.glyphs.end()) return it->second;
  std::string utf8;
  dos::append_utf8(utf8, ch);
  cairo_glyph_t* g = nullptr;
  int count = 0;
  unsigned long index = 0;
  if (cairo_scaled_font_text_to_glyphs(f.lookup, 0, 0, utf8.data(), static_cast<int>(utf8.size()),
                                       &g, &count, nullptr, nullptr, nullptr) ==
          CAIRO_STATUS_SUCCESS &&
      count > 0)
    index = g[0].index;
  cairo_glyph_free(g);
  f.glyphs.emplace(ch, index);
  return index;
}

// Draws a run of glyphs of one face and size in place of cairo_show_text_glyphs
// (see Recorder); null: cairo draws it.
class RunPainter {
 public:
  virtual ~RunPainter() = default;
  virtual void paint(cairo_t* cr, const std::vector<cairo_glyph_t>& run) = 0;
};

// Draws the page in points, runs of glyphs of one face and size at a time.
// A fixed-pitch font is scaled so that its advance fills one cell.
void draw_page(cairo_t* cr, const Page& page, const Paper& paper, Fonts& fonts,
                      Offset offset, RunPainter* painter = nullptr) {
  const double pt = 72.0 / kUnitsPerInch;
  const double left = kLeftOffsetInches * 72 + offset.x_mm * 72 / 25.4;
  const double top = kTopMarginInches * 72 + offset.y_mm * 72 / 25.4;
  const double width = paper.width_in * 72, height = paper.height_in * 72;
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_font_options_t* o = font_options();
  cairo_set_font_options(cr, o);
  cairo_font_options_destroy(o);

  std::vector<cairo_glyph_t> run;
  std::vector<cairo_text_cluster_t> clusters;
  std::string text;
  const auto& g = page.glyphs;
  size_t i = 0;
  while (i < g.size()) {
    bool bold = g[i].bold;
    int32_t cell = g[i].cell;
    Face& face = bold ? fonts.bold : fonts.regular;
    run.clear();
    clusters.clear();
    text.clear();
    for (; i < g.size() && g[i].bold == bold && g[i].cell == cell; ++i) {
      double x = left + g[i].x * pt;
      double y = top + g[i].y * pt;
      if (x > width || y > height + cell * pt * 2) continue;  // off the paper
      size_t before = text.size();
      dos::append_utf8(text, g[i].ch);
      run.push_back({glyph_index(face, g[i].ch), x, y});
      clusters.push_back({static_cast<int>(text.size() - before), 1});
    }
    if (run.empty()) continue;
    cairo_set_font_face(cr, face.face);
    cairo_set_font_size(cr, cell * pt / fonts.advance);
    if (painter) {
      painter->paint(cr, run);
      continue;
    }
    cairo_show_text_glyphs(cr, text.data(), static_cast<int>(text.size()), run.data(),
                           static_cast<int>(run.size()), clusters.data(),
                           static_cast<int>(clusters.size()), cairo_text_cluster_flags_t{});
  }
}

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

bool finish(cairo_t* cr, cairo_surface_t* s, std::string& error) {
  cairo_status_t st = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(s);
  if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_status(s);
  cairo_surface_destroy(s);
  if (st != CAIRO_STATUS_SUCCESS) error = cairo_status_to_string(st);
  return st == CAIRO_STATUS_SUCCESS;
}

// A run of glyphs as draw_page gave it: its face and font matrix, its
// glyphs in user space, and each glyph's baseline on the device.
struct Run {
  cairo_font_face_t* face;
  cairo_matrix_t font;
  std::vector<cairo_glyph_t> glyphs;
  std::vector<double> baselines;
  double em;  // the font's size on the device, in pixels
};

// Keeps a page's runs, to be drawn band by band.
class Recorder final : public RunPainter {
 public:
  std::vector<Run> runs;
  void paint(cairo_t* cr, const std::vector<cairo_glyph_t>& glyphs) override {
    Run r{cairo_get_font_face(cr), {}, glyphs, {}, 0};
    cairo_get_font_matrix(cr, &r.font);
    double x = 0, em = r.font.yy;
    cairo_user_to_device_distance(cr, &x, &em);
    r.em = std::fabs(em);
    for (const cairo_glyph_t& g : glyphs) {
      double gx = g.x, gy = g.y;
      cairo_user_to_device(cr, &gx, &gy);
      r.baselines.push_back(gy);
    }
    runs.push_back(std::move(r));
  }
};

// How far a glyph's ink may reach from its origin, in ems: one left, two
// right, two above, one below; far more than a glyph of a monospace font
// reaches.
constexpr double kLeft = 1, kRight = 2, kAbove = 2, kBelow = 1;

// The ink of a band of a 1-bit page, rows [top, top + rows), drawn as cairo
// draws a run on an alpha surface but without its temporary mask of the
// run's extents (as large as the page for a page of text): cairo sums the
// coverage of a run's glyphs where they overlap (saturating) and lays that
// sum over the page, and lays each glyph over the page where none overlap.
// The same sum is made here with the ADD operator, in groups of glyphs two
// cells and two lines apart, which cairo draws one by one (a group that
// overlaps still gets cairo's mask, and the same sum): straight onto the
// band for the first run that reaches it, which finds it clear, and for the
// others on a scratch band, laid over the band through it as a mask inside
// the run's extents, then cleared again there. Both bands are placed on the
// page by their device offset, so each glyph lands on the pixels it has on
// the whole page; only the glyphs whose ink may reach the band are drawn.
class OneBitInk {
 public:
  OneBitInk(cairo_t* cr, cairo_surface_t* scratch, int w, int top, int rows)
      : cr_(cr), scratch_(scratch), scratch_cr_(cairo_create(scratch)), w_(w), top_(top), rows_(rows) {
    for (cairo_t* c : {cr_, scratch_cr_}) {
      cairo_font_options_t* o = font_options();
      cairo_set_font_options(c, o);
      cairo_font_options_destroy(o);
      cairo_set_source_rgb(c, 0, 0, 0);
    }
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    cairo_set_matrix(scratch_cr_, &m);
  }
  ~OneBitInk() { cairo_destroy(scratch_cr_); }
  OneBitInk(const OneBitInk&) = delete;
  OneBitInk& operator=(const OneBitInk&) = delete;

  void paint(const Run& run) {
    run_.clear();
    for (size_t i = 0; i < run.glyphs.size(); ++i)
      if (run.baselines[i] - kAbove * run.em < top_ + rows_ + 1 && run.baselines[i] + kBelow * run.em > top_ - 1)
        run_.push_back(run.glyphs[i]);
    if (run_.empty()) return;
    cairo_set_font_face(cr_, run.face);
    cairo_set_font_matrix(cr_, &run.font);
    if (clear_) {
      clear_ = false;
      add(cr_, run_);
      return;
    }
    // Where the run's ink may be, on the device.
    const double em = run.font.yy;
    double x0 = run_[0].x, x1 = x0, y0 = run_[0].y, y1 = y0;
    for (const cairo_glyph_t& g : run_) {
      x0 = std::min(x0, g.x);
      x1 = std::max(x1, g.x);
      y0 = std::min(y0, g.y);
      y1 = std::max(y1, g.y);
    }
    x0 -= kLeft * em;
    y0 -= kAbove * em;
    x1 += kRight * em;
    y1 += kBelow * em;
    cairo_user_to_device(cr_, &x0, &y0);
    cairo_user_to_device(cr_, &x1, &y1);
    int left = std::max(0, static_cast<int>(std::floor(std::min(x0, x1))) - 1);
    int top = std::max(top_, static_cast<int>(std::floor(std::min(y0, y1))) - 1);
    int right = std::min(w_, static_cast<int>(std::ceil(std::max(x0, x1))) + 1);
    int bottom = std::min(top_ + rows_, static_cast<int>(std::ceil(std::max(y0, y1))) + 1);
    if (left >= right || top >= bottom) return;
    cairo_set_font_face(scratch_cr_, run.face);
    cairo_set_font_matrix(scratch_cr_, &run.font);
    add(scratch_cr_, run_);
    cairo_surface_flush(scratch_);
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_rectangle(cr_, left, top, right - left, bottom - top);
    cairo_clip(cr_);
    cairo_mask_surface(cr_, scratch_, 0, 0);
    cairo_restore(cr_);
    unsigned char* data = cairo_image_surface_get_data(scratch_);
    const int stride = cairo_image_surface_get_stride(scratch_);
    for (int y = top; y < bottom; ++y)
      std::memset(data + static_cast<size_t>(y - top_) * stride + left, 0, static_cast<size_t>(right - left));
    cairo_surface_mark_dirty(scratch_);
  }

 private:
  // The run's glyphs added to what cr's surface holds.
  static void add(cairo_t* cr, const std::vector<cairo_glyph_t>& run) {
    std::vector<cairo_glyph_t> group[4];
    double line = run.empty() ? 0 : run[0].y;
    int lines = 0, at = 0;
    for (const cairo_glyph_t& g : run) {
      if (g.y != line) {
        line = g.y;
        ++lines;
        at = 0;
      }
      group[(lines & 1) * 2 + (at++ & 1)].push_back(g);
    }
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
    for (const auto& g : group)
      if (!g.empty()) cairo_show_glyphs(cr, g.data(), static_cast<int>(g.size()));
    cairo_restore(cr);
  }

  cairo_t* cr_;
  cairo_surface_t* scratch_;
  cairo_t* scratch_cr_;
  int w_, top_, rows_;
  bool clear_ = true;  // nothing drawn on the band yet
  std::vector<cairo_glyph_t> run_;  // the glyphs of a run that may reach the band
};

// Rows of a 1-bit page drawn at a time: the band and its scratch (650 KB at
// 300 dpi on letter paper) stay in the processor's cache, and no memory of
// the page's size is taken, faulted in and cleared.
constexpr int kBandRows = 128;

// The page as a 1-bit PNG, drawn and written band by band.
bool render_one_bit(const Page& page, const Paper& paper, Fonts& fonts, int dpi, int w, int h,
                    std::string& out, std::string& error, Offset offset) {
  const int rows = std::min(kBandRows, h);
  cairo_surface_t* band = cairo_image_surface_create(CAIRO_FORMAT_A8, w, rows);
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, w, rows);
  cairo_status_t st = cairo_surface_status(band);
  if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_status(scratch);
  auto page_cr = [&] {
    cairo_t* cr = cairo_create(band);
    cairo_scale(cr, dpi / 72.0, dpi / 72.0);
    return cr;
  };
  Recorder recorded;
  if (st == CAIRO_STATUS_SUCCESS) {
    cairo_t* cr = page_cr();
    draw_page(cr, page, paper, fonts, offset, &recorded);
    cairo_destroy(cr);
  }
  OneBitPng png(w, h, dpi, out);
  bool written = true;
  unsigned char* data = cairo_image_surface_get_data(band);
  const int stride = cairo_image_surface_get_stride(band);
  for (int top = 0; top < h && st == CAIRO_STATUS_SUCCESS && written; top += rows) {
    cairo_surface_set_device_offset(band, 0, -top);
    cairo_surface_set_device_offset(scratch, 0, -top);
    cairo_t* cr = page_cr();
    {
      OneBitInk ink(cr, scratch, w, top, rows);
      for (const Run& r : recorded.runs) ink.paint(r);
    }
    st = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_flush(band);
    if (st == CAIRO_STATUS_SUCCESS) written = png.rows(data, stride, std::min(rows, h - top), error);
    std::memset(data, 0, static_cast<size_t>(stride) * static_cast<size_t>(rows));
    cairo_surface_mark_dirty(band);
  }
  cairo_surface_destroy(scratch);
  cairo_surface_destroy(band);
  if (st != CAIRO_STATUS_SUCCESS) {
    error = cairo_status_to_string(st);
    return false;
  }
  return written && png.finish(error);
}

}  // namespace

void FontsDeleter::operator()(Fonts* f) const {
  free_face(f->regular);
  free_face(f->bold);
  delete f;
}

FontsPtr load_fonts(std::string& error) {
  if (!FcInit()) {
    error = "fontconfig cannot be initialised";
    return nullptr;
  }
  FontsPtr fonts(new Fonts);
  if (!open_face(fonts->regular, FC_WEIGHT_REGULAR) || !open_face(fonts->bold, FC_WEIGHT_BOLD)) {
    error = "no monospace font found (install fonts-dejavu-core)";
    return nullptr;
  }
  cairo_text_extents_t e;
  cairo_scaled_font_text_extents(fonts->regular.lookup, "0", &e);
  if (e.x_advance > 0) fonts->advance = e.x_advance / 1000;
  return fonts;
}

bool render_pdf(const std::vector<Page>& pages, const Paper& paper, Fonts& fonts,
                std::string& out, std::string& error, Offset offset) {
  cairo_surface_t* s = cairo_pdf_surface_create_for_stream(append, &out, paper.width_in * 72,
                                                           paper.height_in * 72);
  cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_TITLE, "Floppy disk sleeve");
  cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_CREATOR, "floppyjacket-pdf");
  cairo_t* cr = cairo_create(s);
  for (const Page& page : pages) {
    draw_page(cr, page, paper, fonts, offset);
    cairo_show_page(cr);
  }
  return finish(cr, s, error);
}

bool render_png(const Page& page, const Paper& paper, Fonts& fonts, int dpi, std::string& out,
                std::string& error, Offset offset, PngEncoding encoding) {
  int w = static_cast<int>(paper.width_in * dpi + 0.5);
  int h = static_cast<int>(paper.height_in * dpi + 0.5);
  // Black and white: only the ink's coverage is drawn, on alpha-only
  // bands, then each pixel is one or the other.
  if (encoding == PngEncoding::one_bit) return render_one_bit(page, paper, fonts, dpi, w, h, out, error, offset);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_scale(cr, dpi / 72.0, dpi / 72.0);
  draw_page(cr, page, paper, fonts, offset);
  cairo_surface_flush(s);
  cairo_status_t st = cairo_status(cr);
  if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_write_to_png_stream(s, append, &out);
  if (st != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    error = cairo_status_to_string(st);
    return false;
  }
  return finish(cr, s, error);
}

void release_font_caches() {
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace fjpdf
