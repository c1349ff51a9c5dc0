// Both manual pages format without a warning.
#include <gtest/gtest.h>

#include <string>

#include "support/run.h"

namespace {

TEST(ManPages, FormatWithoutWarnings) {
  for (const char* page : {"floppyjacket.1", "floppyjacket-pdf.1"}) {
    fjtest::Command groff;
    // -z suppresses the formatted output and -ww turns on every warning, so any text left is a
    // complaint; -t runs tbl first for tables.
    groff.argv = {"groff", "-man", "-ww", "-z", "-t", std::string(FJ_SOURCE_DIR) + "/man/" + page};
    fjtest::Result r = fjtest::run(groff);
    EXPECT_EQ(r.out + r.err, "") << page;
    EXPECT_EQ(r.status, 0) << page;
  }
}

}  // namespace
