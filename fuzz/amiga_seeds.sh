#!/bin/sh
# Makes the AmigaDOS fuzz target's seeds in fuzz/corpus/amiga_fuzz/: Amiga
# floppies of each kind written by the tests' ADF writer (no Debian tool
# writes one), each first listed by unadf, then cut to the fuzz target's
# layout: the boot blocks, then the blocks from the root to the last one in
# use (with a byte more for an HD disk, whose input is odd in length).
set -e
src=$(cd "$(dirname "$0")/.." && pwd)
out=$src/fuzz/corpus/amiga_fuzz
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
cat > "$t/seeds.cpp" <<'EOF'
#include <fstream>

#include "support/adf.h"

using namespace fjtest::adf;

// Writes a disk, and the number of its blocks in use from the root on.
void put(const char* name, const Options& o, const std::vector<Node>& root) {
  Disk d = write(o, root);
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(d.bytes.data()), std::streamsize(d.bytes.size()));
  uint32_t last = d.root;
  for (uint32_t b = d.root; b < d.blocks; b++)
    for (uint32_t i = 0; i < kBlock; i++)
      if (d.bytes[d.at(b, i)]) last = b;
  std::ofstream(std::string(name) + ".used") << last - d.root + 1 << "\n";
}

int main() {
  Node hidden = file("Secret", "s");
  hidden.protect = 0x80;
  std::vector<Node> tree = {
      file("Disk.info", std::string(300, 'i')),
      file("ReadMe", "Read me first.\n", stamp(1991, 4, 9, 12, 34, 56)),
      file("Big file", std::string(40000, 'b')),  // extension blocks
      file("Empty", "", stamp(1978, 1, 1)),
      hidden,
      file("file_1a", "1"), file("file_24", "2"), file("file_5u", "5"),  // one hash chain
      dir("C", {file("Dir", "d"), file("List", "l")}),
      dir("Sub dir", {dir("Deep", {file("x.c", "int x;\n")})}),
      link(Node::hard_link, "Link", "/ReadMe"),
      link(Node::soft_link, "Soft", "ReadMe"),
  };
  Options o;
  o.label = "Seeds";
  put("ofs.adf", o, tree);
  o.flags = 3;
  o.hd = true;
  o.label = "\xC4rger HD";
  put("intl_ffs_hd.adf", o, {file("caf\xE9 cr\xE8me", "c"), dir("\xDC" "ber", {file("na\xEFve", "n")})});
  o.flags = 5;
  o.hd = false;
  put("dircache.adf", o, tree);
  o.flags = 7;
  put("long_names.adf", o,
      {file(std::string(107, 'L'), "long"), dir("A directory whose name is longer than thirty", {file("x", "x")})});
}
EOF
g++ -std=c++20 -I"$src/tests" -o "$t/seeds" "$t/seeds.cpp"
cd "$t"
./seeds
rm -f "$out"/*
mkdir -p "$out"
for adf in ofs intl_ffs_hd dircache long_names; do
  # unadf reads the long-name layout's names where the others keep theirs.
  [ $adf = long_names ] || unadf -l -r $adf.adf >/dev/null
  size=$(stat -c %s $adf.adf)
  root=$(( size / 1024 ))
  { head -c 1024 $adf.adf; tail -c +$(( root * 512 + 1 )) $adf.adf | head -c $(( $(cat $adf.adf.used) * 512 )); } > "$out/$adf"
  [ $size -eq 901120 ] || printf '\000' >> "$out/$adf"
done
ls -l "$out"
