#!/bin/sh
# Makes the DFS fuzz target's seeds in fuzz/corpus/acorn_dfs_fuzz/ with the
# tests' own disc writer (tests/support/acorn_disc.h; no Debian tool writes
# DFS discs): a single-sided disc with locked files, directory characters
# and a 12-character title, and a double-sided one, each cut down to its
# first tracks (the catalogue is all a DFS drive reads).
set -e
here=$(cd "$(dirname "$0")" && pwd)
out=$here/corpus/acorn_dfs_fuzz
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
cat > "$t/seeds.cpp" <<'CPP'
#include <fstream>

#include "support/acorn_disc.h"

using namespace fjtest;

void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

int main(int, char** argv) {
  std::string out = argv[1];
  DfsSide games = laid_out({"GAMES DISC 1", 800,
                            {{"!BOOT", '$', false, 40}, {"MENU", '$', true, 1200}, {"GAME", 'B', false, 0x20010},
                             {"other", 'b', false, 300}, {"DATA", 'C', true, 0}, {"PRICE\x60", '$', false, 256}}});
  put(out + "/games.ssd", ssd(games).substr(0, 4 * 256));
  DfsSide one = laid_out({"SIDE ONE", 400, {{"THIRD", '$', false, 700}, {"FOURTH", 'Y', true, 5000}}});
  put(out + "/two.dsd", dsd(games, one).substr(0, 2 * 2 * 2560));
  put(out + "/empty.ssd", ssd({"", 400, {}}).substr(0, 512));
}
CPP
c++ -std=c++20 -I"$here/../tests" -o "$t/seeds" "$t/seeds.cpp"
mkdir -p "$out"
"$t/seeds" "$out"
