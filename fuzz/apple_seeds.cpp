// Writes the seeds of the Apple II fuzz targets with the tests' own disk
// writer (no Debian tool writes these disks): apple_seeds dos|prodos DIR.
// DOS 3.3 disks of 18 tracks, the fewest that hold the VTOC, in both
// orders and in a 2IMG file, one with a catalog that loops; ProDOS volumes
// of 64 blocks in blocks and in a 2IMG file, and a 5¼" one in DOS order.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "support/apple_disks.h"

namespace {

void save(const std::string& path, const std::vector<uint8_t>& b) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

void dos_seeds(const std::string& dir) {
  fjtest::Dos33Disk d(18);
  d.add("HELLO", 0x02, 300);
  d.add("LOCKED TEXT", 0x80, 0);
  d.add("PROGRAM.OBJ", 0x04, 130 * 256);
  fjtest::Dos33Disk::erase(d.add("GONE", 0x04, 10));
  for (const char* name : {"ONE", "TWO", "THREE", "FOUR"}) d.add(name, 0x01, 10);
  save(dir + "/dos18.do", d.dos_order());
  save(dir + "/dos18.po", d.prodos_order());
  save(dir + "/dos18.2mg", fjtest::two_img(d.dos_order(), 0));
  d.sector(17, 14)[2] = 15;  // the catalog's second sector leads back to its first
  save(dir + "/loop18.do", d.dos_order());
}

void prodos_seeds(const std::string& dir) {
  fjtest::ProdosDisk d("SEEDS", 64);
  d.file(fjtest::ProdosDisk::kRoot, "PRODOS", 0xFF, 500);
  d.file(fjtest::ProdosDisk::kRoot, "BASIC.SYSTEM", 0xFF, 3000);
  d.file(fjtest::ProdosDisk::kRoot, "SPARSE", 0x06, 200000);
  d.forked(fjtest::ProdosDisk::kRoot, "FORKED", 0xB3, 10, 20);
  uint16_t sub = d.mkdir(fjtest::ProdosDisk::kRoot, "SUB");
  for (int i = 0; i < 14; i++) d.file(sub, "F" + std::to_string(i), 0x04, 1, 0, 0);
  uint16_t deep = d.mkdir(sub, "DEEP");
  d.file(deep, "INNER", 0xF5, 12);
  save(dir + "/pro64.po", d.prodos_order());
  save(dir + "/pro64.2mg", fjtest::two_img(d.prodos_order(), 1));
  fjtest::ProdosDisk small("FIVE.INCH");
  uint16_t s = small.mkdir(fjtest::ProdosDisk::kRoot, "DIR");
  small.file(s, "TEXT", 0x04, 700);
  save(dir + "/pro280.do", small.dos_order());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "dos") && std::strcmp(argv[1], "prodos"))) {
    std::fprintf(stderr, "usage: apple_seeds dos|prodos DIR\n");
    return 2;
  }
  if (!std::strcmp(argv[1], "dos")) dos_seeds(argv[2]);
  else prodos_seeds(argv[2]);
  return 0;
}
