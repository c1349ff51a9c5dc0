// The PCL interpreter: where each byte lands, which sequences are dropped,
// and where pages end.
#include <gtest/gtest.h>

#include <string>

#include "pdf/pcl.h"

using fjpdf::interpret;

namespace {

// "ch@x,y" for every glyph of a page, in 1/7200 inch; a "*" after a bold one.
std::string layout(const fjpdf::Page& page) {
  std::string s;
  for (const auto& g : page.glyphs) {
    if (!s.empty()) s += ' ';
    // ASCII prints as itself, anything higher as its code point in decimal, not the usual hex:
    // byte 0xB3 becomes U+2502 and reads "U+9474".
    if (g.ch < 0x80)
      s += static_cast<char>(g.ch);
    else
      s += "U+" + std::to_string(static_cast<unsigned>(g.ch));
    // The expected strings hold whole numbers, so x and y must stay integers; std::to_string would
    // add decimals to a floating-point value.
    s += "@" + std::to_string(g.x) + "," + std::to_string(g.y);
    if (g.bold) s += '*';
  }
  return s;
}

// Any page count but one comes back as text such as "pages: 0", so the caller's comparison fails
// with the count in its message and pages[0] is never read from an empty result.
std::string one_page(const std::string& stream) {
  auto pages = interpret(stream);
  if (pages.size() != 1) return "pages: " + std::to_string(pages.size());
  return layout(pages[0]);
}

// stream is a std::string so that it can carry a NUL; a plain literal would stop there, so the
// control-byte case passes its length of 7.
struct Case {
  const char* what;
  std::string stream;
  std::string expect;
};

// Default: 10 pitch (720 units a column), 6 lines per inch (1200 a line),
// first baseline 3/4 of a line below the top margin.
TEST(Pcl, CursorMotionAndCommands) {
  // Positions follow from the units: at 16.67 pitch a column is 0.06 * 7200 = 432, so column 60 is
  // x 25920. At 12 lines an inch a line is 600, so the first baseline is 450 and the next 1050;
  // set after text at 900, the next is 1500. A relative move counts from the cursor after the last
  // glyph: A leaves it at 720, and +2 columns give 2160.
  const Case cases[] = {
      {"defaults", "AB", "A@0,900 B@720,900"},
      {"space advances, draws nothing", "A B", "A@0,900 B@1440,900"},
      {"16.67 pitch is 0.06 inch", "\x1b(s16.67HAB", "A@0,900 B@432,900"},
      {"line spacing before text moves the first line", "\x1b&l12DA\nB", "A@0,450 B@720,1050"},
      {"line spacing after text does not", "A\x1b&l12D\nB", "A@0,900 B@720,1500"},
      {"CR returns, LF keeps the column", "AB\rC\nD", "A@0,900 B@720,900 C@0,900 D@720,2100"},
      {"CR CR LF is one line", "A\r\r\nB", "A@0,900 B@0,2100"},
      {"column is absolute, in the current pitch", "\x1b(s16.67H\x1b&a60CX\x1b&a2CY",
       "X@25920,900 Y@864,900"},
      {"signed column is relative, never left of 0", "A\x1b&a+2CB\x1b&a-99CC",
       "A@0,900 B@2160,900 C@0,900"},
      {"fractional column", "\x1b&a1.5CA", "A@1080,900"},
      {"stroke weight 3 and more is bold", "\x1b(s3BA\x1b(s0BB\x1b(s7BC\x1b(s2BD",
       "A@0,900* B@720,900 C@1440,900* D@2160,900"},
      {"height is ignored", "\x1b(s6VA\x1b(s24VB", "A@0,900 B@720,900"},
      {"combined commands, lower-case until the last", "\x1b(s3b16.67HAB",
       "A@0,900* B@432,900*"},
      {"a zero pitch is ignored", "\x1b(s0HAB", "A@0,900 B@720,900"},
      {"unknown parameterised escapes are dropped", "A\x1b*c100a2b0PB\x1b(10UC\x1b)s1PD",
       "A@0,900 B@720,900 C@1440,900 D@2160,900"},
      {"unknown two-character escapes are dropped", "A\x1b" "9B\x1b=C",
       "A@0,900 B@720,900 C@1440,900"},
      {"binary data after W is skipped", "A\x1b(s3WxyzB", "A@0,900 B@720,900"},
      {"transparent data is skipped", "A\x1b&p2XYZB", "A@0,900 B@720,900"},
      {"a stray byte ends a bad sequence and is dropped", "A\x1b(s12!B", "A@0,900 B@720,900"},
      {"ESC before a control byte leaves the byte its meaning", "A\x1b\nB", "A@0,900 B@720,2100"},
      {"control bytes are ignored", std::string("A\x01\x08\t\x0c\x7f\x00", 7) + "B",
       "A@0,900 B@720,900"},
      {"upper half is code page 437", "\xb3\xc4\xb2\x81",
       "U+9474@0,900 U+9472@720,900 U+9619@1440,900 U+252@2160,900"},
  };
  for (const Case& c : cases) EXPECT_EQ(one_page(c.stream), c.expect) << c.what;
}

TEST(Pcl, TruncatedEscapesAtTheEndPrintNothing) {
  for (const char* tail : {"\x1b", "\x1b(", "\x1b(s", "\x1b(s16", "\x1b(s16.6", "\x1b&a+",
                           "\x1b(s3b", "\x1b(s5W", "\x1b(s5Wab", "\x1b&p9X"}) {
    // The leading A makes a page exist without a closing reset, so anything the cut-off tail
    // printed would show up as an extra glyph after it.
    std::string s = std::string("\x1b(s16.67HA") + tail;
    EXPECT_EQ(one_page(s), "A@0,900") << "tail of " << std::string(tail).size() << " bytes";
  }
}

TEST(Pcl, ResetEndsThePageAndRestoresDefaults) {
  // The literals are split after \x1b because E is a hex digit and would be read as part of the
  // escape. The first page has pitch, spacing and weight all changed, so any setting that survived
  // the reset would show on the second as 432, 450 or a star.
  auto pages = interpret("\x1b(s16.67H\x1b&l12D\x1b(s3BAB\x1b" "EAB\x1b" "E");
  // A fatal check, since the lines below index both pages.
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(layout(pages[0]), "A@0,450* B@432,450*");
  EXPECT_EQ(layout(pages[1]), "A@0,900 B@720,900");
}

TEST(Pcl, PageCount) {
  // Printing makes a page, while cursor motion and style changes alone do not.
  const std::pair<std::string, size_t> cases[] = {
      {"A\x1b" "E", 1},
      {"A\x1b" "EB\x1b" "E", 2},
      {"A\x1b" "EB", 2},             // the last page needs no reset
      {"\x1b" "EA\x1b" "E", 1},      // a reset first ejects no blank page
      {"A\x1b" "E\x1b" "E", 1},
      {"\r\n\n\x1b(s3B\x1b" "E", 0},  // nothing printed
      {" \x1b" "E", 1},              // a space is printed
      {"", 0},
  };
  for (const auto& [stream, n] : cases) EXPECT_EQ(interpret(stream).size(), n) << stream;
}

}  // namespace
