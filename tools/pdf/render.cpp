// Drawing interpreted pages with cairo: the monospace faces fontconfig
// finds, each glyph placed in its cell of the printer's grid, the pages as
// one PDF or a page as a PNG (black and white written here, or cairo's RGB).
#include "pdf/render.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <sys/mman.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/cp437.h"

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
// (see OneBitInk); null: cairo draws it.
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

// A PNG chunk: length, type, data, CRC of type and data.
void put_chunk(std::string& out, const char* type, const unsigned char* data, size_t n) {
  auto be32 = [&](uint32_t v) {
    for (int k = 3; k >= 0; --k) out += static_cast<char>(v >> (8 * k));
  };
  be32(static_cast<uint32_t>(n));
  out.append(type, 4);
  out.append(reinterpret_cast<const char*>(data), n);
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  if (n) crc = crc32_z(crc, data, n);  // (a null buffer would reset it)
  be32(static_cast<uint32_t>(crc));
}

// The ink of an A8 surface as a 1-bit grey PNG at its resolution, black
// where ink covers at least half a pixel, white elsewhere: each row unfiltered (filters gain
// nothing on bits), the whole at zlib's default level.
bool write_one_bit_png(cairo_surface_t* s, int dpi, std::string& out, std::string& error) {
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* ink = cairo_image_surface_get_data(s);
  out.append("\x89PNG\r\n\x1a\n", 8);
  unsigned char ihdr[13] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};  // 1-bit grey
  for (int k = 0; k < 4; ++k) {
    ihdr[k] = static_cast<unsigned char>(w >> (24 - 8 * k));
    ihdr[4 + k] = static_cast<unsigned char>(h >> (24 - 8 * k));
  }
  put_chunk(out, "IHDR", ihdr, sizeof ihdr);
  // The resolution, in pixels a metre, so that a viewer shows it true to size.
  const uint32_t per_metre = static_cast<uint32_t>(dpi / 0.0254 + 0.5);
  unsigned char phys[9] = {0, 0, 0, 0, 0, 0, 0, 0, 1};  // unit: the metre
  for (int k = 0; k < 4; ++k)
    phys[k] = phys[4 + k] = static_cast<unsigned char>(per_metre >> (24 - 8 * k));
  put_chunk(out, "pHYs", phys, sizeof phys);

  z_stream z{};
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) {
    error = "zlib cannot be initialised";
    return false;
  }
  std::vector<unsigned char> row(static_cast<size_t>(w + 7) / 8 + 1), packed(1 << 18);
  bool ok = true;
  auto drain = [&](int flush) {
    do {
      z.next_out = packed.data();
      z.avail_out = static_cast<uInt>(packed.size());
      if (deflate(&z, flush) == Z_STREAM_ERROR) ok = false;
      size_t n = packed.size() - z.avail_out;
      if (n) put_chunk(out, "IDAT", packed.data(), n);
    } while (ok && z.avail_out == 0);
  };
  for (int y = 0; y < h && ok; ++y) {
    row[0] = 0;  // filter: none
    const unsigned char* a = ink + static_cast<size_t>(y) * stride;
    // Eight pixels a byte, the first the highest bit: a pixel's bit is the
    // top bit of its coverage (at least 128), inverted (black is 0).
    int x = 0;
    for (; x + 8 <= w; x += 8) {
      unsigned b = 0;
      for (int k = 0; k < 8; ++k) b |= static_cast<unsigned>(a[x + k] >> 7) << (7 - k);
      row[1 + x / 8] = static_cast<unsigned char>(~b);
    }
    if (x < w) {  // the last pixels; the bits past the edge white
      unsigned b = 0;
      for (int k = 0; x + k < w; ++k) b |= static_cast<unsigned>(a[x + k] >> 7) << (7 - k);
      row[1 + x / 8] = static_cast<unsigned char>(~b);
    }
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(row.size());
    drain(Z_NO_FLUSH);
  }
  if (ok) drain(Z_FINISH);
  deflateEnd(&z);
  if (!ok) {
    error = "zlib failed";
    return false;
  }
  put_chunk(out, "IEND", nullptr, 0);
  return true;
}

// The drawing surface of a 1-bit page: its alpha bytes in memory of their
// own, asked for in huge pages where the system gives them, so that the
// page (8 MB at 300 dpi) costs a few faults instead of one for each 4 KiB.
// The memory outlives the surface, which is destroyed first.
class Pixels {
 public:
  Pixels() = default;
  Pixels(const Pixels&) = delete;
  Pixels& operator=(const Pixels&) = delete;
  ~Pixels() {
    if (data_ != MAP_FAILED) ::munmap(data_, size_);
  }
  // An A8 surface of w by h pixels, all clear; null when there is no memory.
  cairo_surface_t* surface(int w, int h) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
    if (stride <= 0 || h <= 0) return nullptr;
    size_ = static_cast<size_t>(stride) * static_cast<size_t>(h);
    data_ = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data_ == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
    ::madvise(data_, size_, MADV_HUGEPAGE);
#endif
    cairo_surface_t* s =
        cairo_image_surface_create_for_data(static_cast<unsigned char*>(data_), CAIRO_FORMAT_A8, w, h, stride);
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) return s;
    cairo_surface_destroy(s);
    return nullptr;
  }

 private:
  void* data_ = MAP_FAILED;
  size_t size_ = 0;
};

// The ink of a 1-bit page, drawn as cairo draws a run on an alpha surface
// but without its temporary mask of the run's extents (as large as the page
// for a page of text): cairo sums the coverage of a run's glyphs where they
// overlap (saturating) and lays that sum over the page, and lays each glyph
// over the page where none overlap. The same sum is made here with the ADD
// operator, in groups of glyphs two cells and two lines apart, which cairo
// draws one by one (a group that overlaps still gets cairo's mask, and the
// same sum): straight onto the page for the first run, which finds it
// clear, and for the others on a scratch page, laid over the page through
// it as a mask inside the run's extents, then cleared again there.
class OneBitInk final : public RunPainter {
 public:
  OneBitInk(int w, int h) : w_(w), h_(h) {}
  ~OneBitInk() override {
    if (cr_) cairo_destroy(cr_);
    if (scratch_) cairo_surface_destroy(scratch_);
  }
  void paint(cairo_t* cr, const std::vector<cairo_glyph_t>& run) override {
    if (first_) {
      first_ = false;
      add(cr, run);
      return;
    }
    if (!scratch_ && !make_scratch(cr)) {
      cairo_show_glyphs(cr, run.data(), static_cast<int>(run.size()));
      return;
    }
    // Where the run's ink may be, on the device: from an em left of the
    // first origin and above the highest baseline to two right of the last
    // and one below the lowest, far more than a glyph of a monospace font
    // reaches.
    cairo_matrix_t font;
    cairo_get_font_matrix(cr, &font);
    const double em = font.yy;
    double x0 = run[0].x, x1 = x0, y0 = run[0].y, y1 = y0;
    for (const cairo_glyph_t& g : run) {
      x0 = std::min(x0, g.x);
      x1 = std::max(x1, g.x);
      y0 = std::min(y0, g.y);
      y1 = std::max(y1, g.y);
    }
    x0 -= em;
    y0 -= 2 * em;
    x1 += 2 * em;
    y1 += em;
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    int left = std::max(0, static_cast<int>(std::floor(std::min(x0, x1))) - 1);
    int top = std::max(0, static_cast<int>(std::floor(std::min(y0, y1))) - 1);
    int right = std::min(w_, static_cast<int>(std::ceil(std::max(x0, x1))) + 1);
    int bottom = std::min(h_, static_cast<int>(std::ceil(std::max(y0, y1))) + 1);
    if (left >= right || top >= bottom) return;
    cairo_set_font_face(cr_, cairo_get_font_face(cr));
    cairo_set_font_matrix(cr_, &font);
    add(cr_, run);
    cairo_surface_flush(scratch_);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, left, top, right - left, bottom - top);
    cairo_clip(cr);
    cairo_mask_surface(cr, scratch_, 0, 0);
    cairo_restore(cr);
    unsigned char* data = cairo_image_surface_get_data(scratch_);
    const int stride = cairo_image_surface_get_stride(scratch_);
    for (int y = top; y < bottom; ++y)
      std::memset(data + static_cast<size_t>(y) * stride + left, 0, static_cast<size_t>(right - left));
    cairo_surface_mark_dirty_rectangle(scratch_, left, top, right - left, bottom - top);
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
  bool make_scratch(cairo_t* cr) {
    scratch_ = pixels_.surface(w_, h_);
    if (!scratch_) return false;
    cr_ = cairo_create(scratch_);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_set_matrix(cr_, &m);
    cairo_font_options_t* o = font_options();
    cairo_set_font_options(cr_, o);
    cairo_font_options_destroy(o);
    cairo_set_source_rgb(cr_, 0, 0, 0);
    return true;
  }

  int w_, h_;
  bool first_ = true;
  Pixels pixels_;
  cairo_surface_t* scratch_ = nullptr;
  cairo_t* cr_ = nullptr;
};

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
  // Black and white: only the ink's coverage is drawn, on an alpha-only
  // surface, then each pixel is one or the other.
  bool bits = encoding == PngEncoding::one_bit;
  Pixels pixels;
  cairo_surface_t* s = bits ? pixels.surface(w, h) : nullptr;
  if (!s) s = cairo_image_surface_create(bits ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(s);
  if (!bits) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
  }
  cairo_scale(cr, dpi / 72.0, dpi / 72.0);
  std::unique_ptr<OneBitInk> ink = bits ? std::make_unique<OneBitInk>(w, h) : nullptr;
  draw_page(cr, page, paper, fonts, offset, ink.get());
  ink.reset();
  cairo_surface_flush(s);
  cairo_status_t st = cairo_status(cr);
  if (st == CAIRO_STATUS_SUCCESS && !bits) st = cairo_surface_write_to_png_stream(s, append, &out);
  if (st != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    error = cairo_status_to_string(st);
    return false;
  }
  if (bits && !write_one_bit_png(s, dpi, out, error)) {
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return false;
  }
  return finish(cr, s, error);
}

void release_font_caches() {
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace fjpdf
