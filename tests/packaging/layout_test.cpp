// The layers' check (cmake/check_layout.cmake), run as the build runs it,
// on a tree of one planted file: each rule of its table stops it with the
// file and the true line of the include, and what the table allows passes;
// the real source tree passes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/files.h"
#include "support/run.h"
#include "support/tree.h"

namespace fjtest {
namespace {

Result check_layout(const std::string& source_dir) {
  Command c;
  c.argv = {FJ_CMAKE, "-DSOURCE_DIR=" + source_dir, "-P", std::string(FJ_SOURCE_DIR) + "/cmake/check_layout.cmake"};
  return run(c);
}

// Before the planted include: blank lines (which file(STRINGS) drops), a
// legal include, and comments with ';', '[', ']' and a backslash at a line's
// end (which split or join the items of CMake's lists).
const std::string kBefore =
    "// planted; [by the layout test\n"
    "\n"
    "\n"
    "#include \"base/bytes.h\"\n"
    "/* ] ; [ \\\n"
    "\n"
    "*/\n";
const int kLine = 8;  // the planted include's
const std::string kAfter = "\n#include \"base/cp437.h\"\nint planted;  // ; [\n";

struct Case {
  const char* name;
  const char* file;     // from the tree's root
  const char* include;  // the path between the quotes
  const char* why;      // the fault's reason; empty: the check passes
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"FoundationIncludesDos", "src/base/planted.h", "dos/conio.h", "the foundation may not include dos/"},
    {"ImageIncludesDrive", "src/platform/image/sector/planted.cpp", "platform/drive/drive.h",
     "the image room may not include platform/drive/"},
    {"TerminalIncludesImage", "src/platform/terminal/planted.cpp", "platform/image/disk_image.h",
     "the terminal room may not include platform/image/"},
    {"DriveIncludesTerminal", "src/platform/drive/planted.cpp", "platform/terminal/terminal.h",
     "the drive room may not include platform/terminal/"},
    {"ProcessIncludesImage", "src/platform/process/planted.h", "platform/image/disk_image.h",
     "the process room may not include platform/image/"},
    {"RoomIncludesDos", "src/platform/drive/planted.cpp", "dos/dir.h", "the drive room may not include dos/"},
    {"DriveIncludesImage", "src/platform/drive/planted.cpp", "platform/image/disk_image.h", ""},
    {"DosIncludesPlatform", "src/dos/planted.cpp", "platform/terminal/terminal.h", ""},
    {"CatalogueIncludesControl", "src/catalogue/planted.cpp", "control/control.h",
     "the catalogue may not include control/"},
    {"ProgramIncludesPlatform", "src/control/planted.cpp", "platform/drive/drive.h",
     "the program may not include platform/drive/"},
    {"ToolsIncludeDos", "tools/pdf/planted.cpp", "dos/stdio.h", "the tools may not include dos/"},
    {"RelativeInclude", "src/console/planted.cpp", "../base/cp437.h", "the program may not include a relative path"},
    {"UnknownFolder", "src/sleeve/planted.cpp", "gadgets/widget.h",
     "the program may not include gadgets/widget.h, which names no known folder"},
};

class Layout : public testing::TestWithParam<Case> {};

TEST_P(Layout, OnePlantedIncludeIsToldWithItsFileAndLineOrPasses) {
  const Case& c = GetParam();
  Tree t;
  for (const char* d :
       {"src/base", "src/platform/process", "src/platform/image/sector", "src/platform/terminal", "src/platform/drive",
        "src/dos", "src/catalogue", "src/console", "src/sleeve", "src/control", "tools/pdf"})
    t.dir(d);
  write_file(t / c.file, kBefore + "#include \"" + c.include + "\"" + kAfter);

  Result r = check_layout(t.root());
  std::string why = c.why;
  if (why.empty()) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    return;
  }
  EXPECT_EQ(r.status, 1) << r.err;
  std::string want =
      std::string(c.file) + ":" + std::to_string(kLine) + ": #include \"" + c.include + "\" (" + why + ")\n";
  EXPECT_EQ(r.err.rfind(want, 0), 0u) << r.err;  // the first line, and the only fault
  EXPECT_EQ(count(r.err, ": #include "), 1u) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Rules, Layout, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(Layout, AFileInNoLayerIsTold) {
  Tree t;
  t.dir("src/gadgets");
  write_file(t / "src/gadgets/widget.cpp", "#include \"base/bytes.h\"\n");
  Result r = check_layout(t.root());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("src/gadgets/widget.cpp: the file is in no layer\n", 0), 0u) << r.err;
}

TEST(Layout, TheSourceTreePasses) {
  Result r = check_layout(FJ_SOURCE_DIR);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
}

}  // namespace
}  // namespace fjtest
