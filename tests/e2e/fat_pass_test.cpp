// Whole headless passes over a FAT floppy image as drive A:.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

#include "platform/fat_images.h"

namespace {

using namespace fatimg;

struct Result {
  int status = -1;
  std::string err;
};

Result run_program(const TempDir& io, const std::string& keys, const std::map<std::string, std::string>& env) {
  save(io / "keys", std::vector<uint8_t>(keys.begin(), keys.end()));
  pid_t pid = fork();
  if (pid == 0) {
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    int in = open((io / "keys").c_str(), O_RDONLY);
    int out = open((io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open((io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0), dup2(out, 1), dup2(err, 2);
    execl(FJ_BINARY, FJ_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  auto err = load(io / "err");
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128, std::string(err.begin(), err.end())};
}

long after(const std::string& s, const std::string& label) {
  size_t p = s.find(label);
  return p == std::string::npos ? -1 : std::atol(s.c_str() + p + label.size());
}

TEST(FatPass, SleeveOfAFloppyImage) {
  TempDir t, out;
  std::string img = t / "disk.img";
  run("mformat -C -f 1440 -i " + q(img) + " ::");
  fill_sample(t, img);
  auto before = load(img);
  std::map<std::string, std::string> env = {{"FLOPPYJACKET_A", img}, {"FLOPPYJACKET_C", out.path}, {"TZ", "UTC"}};

  Result r = run_program(t, "FLOPPY\na3fC:\\OUT.PRN\nn", env);
  ASSERT_EQ(r.status, 0) << r.err;
  auto bytes = load(out / "OUT.PRN");
  std::string sleeve(bytes.begin(), bytes.end());
  EXPECT_EQ(after(sleeve, "Bytes free: "), mdir_free(img));
  EXPECT_EQ(after(sleeve, "Files on this disk:"), 27);
  for (const char* row : {"  README.TXT 04-09-91     452", "LONGFI~1.TEX 06-30-95    3000", "[SUB]",
                          "     HID.TXT 03-03-93      10", "[DEEP]", "[DATA.OLD]"})
    EXPECT_NE(sleeve.find(row), std::string::npos) << row;
  for (const char* absent : {"HIDDEN.SYS", "SLEEVES"}) EXPECT_EQ(sleeve.find(absent), std::string::npos);

  // A file on the image drive itself cannot be created; the disk stays as it was.
  r = run_program(t, "T\na3fOUT.PRN\n y" "T\na3fC:\\AFTER.PRN\nn", env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Cannot create file."), std::string::npos) << r.err;
  EXPECT_FALSE(load(out / "AFTER.PRN").empty());
  EXPECT_EQ(load(img), before);
}

}  // namespace
