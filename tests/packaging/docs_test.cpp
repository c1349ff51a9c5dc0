// What the README and the man pages say, held to what the tree does: the
// packages each make target installs are the ones the README names, every
// option --help shows is in the man page and the README, and every variable
// the programs read is told of in both.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>

#include "support/files.h"
#include "support/run.h"

namespace fjtest {
namespace {

const std::string kSource = FJ_SOURCE_DIR;

std::string help_of(const std::string& binary) {
  Command c;
  c.argv = {binary, "--help"};
  return run(c).out;
}

// The words of a Makefile variable's value, its continuation lines joined;
// make's own references ($(...)) left out.
std::set<std::string> make_words(const std::string& makefile, const std::string& name) {
  std::string text = std::regex_replace(makefile, std::regex("\\\\\n"), " ");
  std::smatch m;
  EXPECT_TRUE(std::regex_search(text, m, std::regex("\n" + name + " +:= *([^\n]*)"))) << name;
  std::set<std::string> words;
  std::string value = m[1];
  static const std::regex word("[^ \t]+");
  for (std::sregex_iterator it(value.begin(), value.end(), word), end; it != end; ++it)
    if (it->str()[0] != '$') words.insert(it->str());
  return words;
}

bool names(const std::string& text, const std::string& word) {
  return std::regex_search(text, std::regex("(^|[^-a-z0-9])" + std::regex_replace(word, std::regex("[+.]"), "\\$&") +
                                            "($|[^-a-z0-9])"));
}

TEST(Docs, TheReadmeNamesEveryPackageOfEachTarget) {
  std::string makefile = read_file(kSource + "/Makefile"), readme = read_file(kSource + "/README.md");
  size_t from = readme.find("`make` alone builds"), to = readme.find("`make demo` points");
  ASSERT_TRUE(from != std::string::npos && to != std::string::npos);
  std::string setup = std::regex_replace(readme.substr(from, to - from), std::regex("\\s+"), " ");
  for (const char* var : {"DEPS", "DEPS_CHECK", "DEPS_BENCH", "DEPS_DEB"})
    for (const std::string& p : make_words(makefile, var)) {
      // Development files are named by what they are for ("the ncurses, ...
      // development files"), a few packages by what they hold.
      static const std::map<std::string, std::string> kAs = {
          {"libncurses-dev", "ncurses"},     {"libarchive-dev", "libarchive"},   {"libcairo2-dev", "cairo"},
          {"libfontconfig-dev", "fontconfig"}, {"zlib1g-dev", "zlib"},         {"libpaper-dev", "libpaper"},
          {"fonts-dejavu-core", "monospace font"}, {"libgtest-dev", "GoogleTest"}, {"p7zip-full", "7z"},
          {"libbenchmark-dev", "Google Benchmark"}};
      std::string named = kAs.count(p) ? kAs.at(p) : p;
      EXPECT_TRUE(setup.find(named) != std::string::npos) << var << ": " << p << " (as " << named << ")";
    }
  EXPECT_NE(setup.find("clang and its sanitizer runtime"), std::string::npos);
}

TEST(Docs, EveryOptionAndVariableIsDocumented) {
  std::string readme = read_file(kSource + "/README.md");
  struct Program {
    std::string binary, man;
  } programs[] = {{FJ_BINARY, kSource + "/man/floppyjacket.1"},
                  {std::string(FJ_BUILD_DIR) + "/floppyjacket-pdf", kSource + "/man/floppyjacket-pdf.1"}};
  for (const Program& p : programs) {
    if (!exists(p.binary)) continue;  // the PDF tool was not built
    std::string help = help_of(p.binary);
    std::string man = std::regex_replace(read_file(p.man), std::regex("\\\\-"), "-");
    static const std::regex option("--[a-z][-a-z]+");
    for (std::sregex_iterator it(help.begin(), help.end(), option), end; it != end; ++it) {
      EXPECT_TRUE(names(man, it->str())) << p.man << " lacks " << it->str();
      EXPECT_TRUE(names(readme, it->str())) << "README.md lacks " << it->str();
    }
  }
  std::string man = read_file(kSource + "/man/floppyjacket.1") + read_file(kSource + "/man/floppyjacket-pdf.1");
  for (const char* var : {"FLOPPYJACKET_PRINTER_TIMEOUT_MS", "PAPERSIZE", "PAPERCONF", "FLOPPYJACKET_LPT1",
                          "FLOPPYJACKET_A", "FLOPPYJACKET_C"}) {
    EXPECT_NE(readme.find(var), std::string::npos) << "README.md lacks " << var;
    EXPECT_NE(man.find(var), std::string::npos) << "the man pages lack " << var;
  }
}

}  // namespace
}  // namespace fjtest
