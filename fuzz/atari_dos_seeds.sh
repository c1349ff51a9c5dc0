#!/bin/sh
# Makes the Atari fuzz target's seeds in fuzz/corpus/atari_dos_fuzz/ with
# the tests' own disk writer (tests/support/atari_disk.h; no Debian tool
# writes Atari DOS disks): ATR images of DOS 2.0s and 2.5 in enhanced
# density, a MyDOS double-density disk with subdirectories, and one whose
# chain loops, each cut after the last sector in use (the header still
# giving the whole disk); a raw single-density image whole, since a raw
# image is known by its size. The DOS 2.0s seed also goes to image_fuzz.
set -e
here=$(cd "$(dirname "$0")" && pwd)
out=$here/corpus/atari_dos_fuzz
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
cat > "$t/seeds.cpp" <<'CPP'
#include <fstream>

#include "support/atari_disk.h"

using namespace fjtest;

void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The ATR image up to the end of the given sector.
std::string cut(const AtariDisk& d, uint32_t last) { return d.atr().substr(0, 16 + size_t(last) * d.bytes()); }

int main(int, char** argv) {
  std::string out = argv[1];
  AtariDisk sd(128, 720, AtariDos::dos2);
  sd.file(atari_name("AUTORUN", "SYS"), std::string(300, 'a'));
  sd.file(atari_name("readme", "txt"), std::string(500, 'r'), 0x20);
  sd.file(atari_name("\xC7\xC1\xCD\xC5", "BAS"), "");
  put(out + "/dos2.atr", cut(sd, 368));
  put(out + "/dos2.xfd", sd.xfd());
  put(argv[2], cut(sd, 368));

  AtariDisk ed(128, 1040, AtariDos::dos25);
  ed.file(atari_name("DOS", "SYS"), std::string(4000, 'd'));
  put(out + "/dos25.atr", cut(ed, 1024));

  AtariDisk my(256, 1440, AtariDos::mydos);
  uint32_t games = my.subdirectory(atari_name("GAMES"));
  my.file(atari_name("PAC", "COM"), std::string(600, 'p'), 0x04, games);
  my.subdirectory(atari_name("OLD"), games);
  my.file(atari_name("WIDE", "DAT"), std::string(300, 'w'), 0x04);
  put(out + "/mydos.atr", cut(my, 368));

  AtariDisk loop(128, 720, AtariDos::dos2);
  std::vector<uint32_t> c = loop.file(atari_name("LOOP"), std::string(400, 'l'));
  loop.sector(c[2])[125] = uint8_t(c[0] >> 8), loop.sector(c[2])[126] = uint8_t(c[0]);
  put(out + "/loop.atr", cut(loop, 368));
}
CPP
c++ -std=c++20 -I"$here/../tests" -o "$t/seeds" "$t/seeds.cpp"
mkdir -p "$out" "$here/corpus/image_fuzz"
"$t/seeds" "$out" "$here/corpus/image_fuzz/atari-dos2.atr"
