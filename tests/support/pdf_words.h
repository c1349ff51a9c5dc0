// The PDF tool as its tests run it, and the words of a PDF with their boxes
// as pdftotext reads them back.
#pragma once
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/run.h"

namespace fjtest {

inline const std::string kPdfTool = std::string(FJ_BUILD_DIR) + "/floppyjacket-pdf";

// A word and its box in points, y growing down the page.
struct Word {
  std::string text;
  double x0, y0, x1, y1;
};

// The words of every page, or of one page (from 1), in pdftotext's order.
inline std::vector<Word> words(const std::string& pdf, int page = 0) {
  std::string pages = page ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
  Result r = shell("pdftotext" + pages + " -bbox '" + pdf + "' -");
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<Word> w;
  const std::string& html = r.out;
  static const std::regex re(
      R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), re); it != std::sregex_iterator(); ++it) {
    const auto& m = *it;
    std::string t = m[5];
    for (auto [from, to] : {std::pair<std::string, std::string>{"&amp;", "&"}, {"&lt;", "<"},
                            {"&gt;", ">"}, {"&quot;", "\""}}) {
      for (size_t p; (p = t.find(from)) != std::string::npos;) t.replace(p, from.size(), to);
    }
    w.push_back({t, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
  }
  return w;
}

}  // namespace fjtest
