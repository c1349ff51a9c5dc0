// The full 1.44M floppy the archival and flux benchmarks pass over: 100
// files in the root and ten subdirectories of 60 files each, nearly filling
// the disk, written with mtools into image from files made under src.
#pragma once
#include <stdlib.h>

#include <fstream>
#include <string>

namespace fjbench {

inline int mtools(const std::string& cmd) {
  return std::system(("MTOOLSRC=/dev/null MTOOLS_SKIP_CHECK=1 " + cmd).c_str());
}

inline void make_full_disk(const std::string& image, const std::string& src) {
  mtools("mformat -C -f 1440 -v BENCH -i " + image + " :: && mkdir -p " + src);
  std::string root;
  for (int i = 0; i < 100; i++) {
    std::string f = src + "/R" + std::to_string(i) + ".TXT";
    std::ofstream(f) << std::string(900, char('a' + i % 26));
    root += " " + f;
  }
  mtools("mcopy -m -i " + image + root + " ::/");
  for (int d = 0; d < 10; d++) {
    std::string sub = "::/DIR" + std::to_string(d), files;
    mtools("mmd -i " + image + " " + sub);
    for (int i = 0; i < 60; i++) {
      std::string f = src + "/D" + std::to_string(d) + "F" + std::to_string(i) + ".DAT";
      std::ofstream out(f);
      for (int k = 0; k < 1800; k++) out << char('0' + (k * 7 + i + d) % 64);
      files += " " + f;
    }
    mtools("mcopy -m -i " + image + files + " " + sub + "/");
  }
}

}  // namespace fjbench
