// Whole headless passes over a FAT floppy image as drive A:.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "support/fat_images.h"
#include "support/run.h"

namespace {

using namespace fjtest;
using fjtest::run_program;

long after(const std::string& s, const std::string& label) {
  size_t p = s.find(label);
  return p == std::string::npos ? -1 : std::atol(s.c_str() + p + label.size());
}

TEST(FatPass, SleeveOfAFloppyImage) {
  Tree t, out;
  std::string img = sample_image(t);
  auto before = load(img);
  std::map<std::string, std::string> env = {{"FLOPPYJACKET_A", img}, {"FLOPPYJACKET_C", out.path()}, {"TZ", "UTC"}};

  fjtest::Result r = run_program("FLOPPY\na3fC:\\OUT.PRN\nn", env);
  ASSERT_EQ(r.status, 0) << r.err;
  auto bytes = load(out / "OUT.PRN");
  std::string sleeve(bytes.begin(), bytes.end());
  EXPECT_EQ(after(sleeve, "Bytes free: "), mdir_free(img));
  EXPECT_EQ(after(sleeve, "Files on this disk:"), 27);
  for (const char* row : {"  README.TXT 04-09-91     452", "LONGFI~1.TEX 06-30-95    3000", "[SUB]",
                          "     HID.TXT 03-03-93      10", "[DEEP]", "[DATA.OLD]"})
    EXPECT_NE(sleeve.find(row), std::string::npos) << row;
  for (const char* absent : {"HIDDEN.SYS", "SLEEVES"}) EXPECT_EQ(sleeve.find(absent), std::string::npos);

  // A file on the image drive itself cannot be created; the disk stays as it
  // was, and the status tells of the sleeve that never arrived.
  r = run_program("T\na3fOUT.PRN\n y" "T\na3fC:\\AFTER.PRN\nn", env);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("Cannot create file."), std::string::npos) << r.err;
  EXPECT_FALSE(load(out / "AFTER.PRN").empty());
  EXPECT_EQ(load(img), before);
}

// A directory named "\" used to send the walk into the root again and
// again until the stack gave out; now it is a directory "_" like any other.
TEST(FatPass, DirectoryNamedBackslash) {
  Tree t, out;
  std::string img = t / "e.img";
  run("mformat -C -f 1440 -i " + q(img) + " :: && mmd -i " + q(img) + " ::/BSL");
  auto b = load(img);
  size_t at = 19 * 512;
  while (memcmp(&b[at], "BSL        ", 11) != 0) at += 32;
  memcpy(&b[at], "\\          ", 11);
  save(img, b);

  fjtest::Result r = run_program("T\na3fC:\\OUT.PRN\nn", {{"FLOPPYJACKET_A", img}, {"FLOPPYJACKET_C", out.path()}});
  ASSERT_EQ(r.status, 0) << r.err;
  auto bytes = load(out / "OUT.PRN");
  std::string sleeve(bytes.begin(), bytes.end());
  EXPECT_EQ(after(sleeve, "Files on this disk:"), 1);
  EXPECT_NE(sleeve.find("[_]"), std::string::npos);
}

}  // namespace
