// Both manual pages format without a warning.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

// groff's messages for the page, and its exit status.
std::string format(const std::string& page, int& status) {
  std::string cmd = "groff -man -ww -z -t '" + std::string(FJ_SOURCE_DIR) + "/man/" + page + "' 2>&1";
  std::FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int st = pclose(p);
  status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

TEST(ManPages, FormatWithoutWarnings) {
  for (const char* page : {"floppyjacket.1", "floppyjacket-pdf.1"}) {
    int status = 0;
    EXPECT_EQ(format(page, status), "") << page;
    EXPECT_EQ(status, 0) << page;
  }
}

}  // namespace
