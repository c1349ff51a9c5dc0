// Any byte stream: the interpreter ends, and every glyph it places is a
// printable character at a position on or to the right of the page's edge.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pdf/pcl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view s(reinterpret_cast<const char*>(data), size);
  size_t glyphs = 0;
  for (const fjpdf::Page& page : fjpdf::interpret(s)) {
    for (const fjpdf::Glyph& g : page.glyphs) {
      if (g.x < 0 || g.y < 0 || g.cell < 1 || g.ch == ' ' || g.ch < 32 || g.ch == 127) std::abort();
      ++glyphs;
    }
  }
  if (glyphs > size) std::abort();  // at most one glyph per byte
  return 0;
}
