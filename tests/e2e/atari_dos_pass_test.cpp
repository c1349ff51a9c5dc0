// An Atari DOS 2.5 disk in an ATR image through the real program: its
// list, and a sleeve of it.
#include <gtest/gtest.h>

#include <string>

#include "support/atari_disk.h"
#include "support/run.h"

namespace {

using fjtest::atari_name;

fjtest::Result floppyjacket(const std::vector<std::string>& args) {
  fjtest::Command c;
  c.argv = {FJ_BINARY};
  c.argv.insert(c.argv.end(), args.begin(), args.end());
  c.unset_prefixes = {"FLOPPYJACKET_"};
  return fjtest::run(c);
}

TEST(AtariDosPass, ListAndSleeve) {
  fjtest::AtariDisk d(128, 1040, fjtest::AtariDos::dos25);
  d.file(atari_name("DOS", "SYS"), std::string(4500, 'd'));
  d.file(atari_name("readme", "txt"), std::string(1000, 'r'), 0x20);
  d.file(atari_name("\xC7\xC1\xCD\xC5", "BAS"), std::string(12345, 'g'));
  fjtest::Tree t;
  std::string img = t / "work.atr";
  fjtest::write_file(img, d.atr());

  // No label: the title is the image's name.
  fjtest::Result r = floppyjacket({"--list=csv", img});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string w = img + ",WORK,";
  EXPECT_EQ(r.out, "disk,title,path,type,size,date,time,long_name,attributes\r\n" +
                       w + "\\,dir,,,,,D\r\n" +
                       w + "\\DOS.SYS,file,4500,,,DOS.SYS,\r\n" +
                       w + "\\README.TXT,file,1000,,,readme.txt,R\r\n" +
                       w + "\\GAME.BAS,file,12345,,,GAME.BAS,\r\n");

  r = floppyjacket({"-o", "-", "-t", "T", img});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string free = "Bytes free:  " + std::to_string(d.free_sectors() * 125);
  for (const std::string& row : {std::string("Files on this disk:         3"), free,
                                 std::string("      DOS.SYS             4500"),
                                 std::string("   README.TXT             1000"),
                                 std::string("     GAME.BAS            12345")})
    EXPECT_NE(r.out.find(row), std::string::npos) << row;
}

}  // namespace
