// A Commodore disk through the real program: the list and the sleeve of a
// D64 that cc1541 makes, its files undated, the disk's name the title.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/fat_images.h"
#include "support/run.h"
#include "support/sleeve.h"

namespace {

using namespace fjtest;

Result program(const std::vector<std::string>& args) {
  Command c;
  c.argv = {FJ_BINARY};
  c.argv.insert(c.argv.end(), args.begin(), args.end());
  c.unset_prefixes = {"FLOPPYJACKET_"};
  return fjtest::run(c);
}

// Three files: 1016, 508 and 508 bytes.
std::string disk(const Tree& t) {
  write_file(t / "big", std::string(1000, 'x'));
  write_file(t / "small", std::string(300, 'x'));
  run("cd " + q(t.path()) +
      " && cc1541 -q -n 'fj disk' -f hello -w big -T SEQ -f notes.txt -w small -T USR -P -f '#5c5 #ff' -w small"
      " c64.d64");
  return t / "c64.d64";
}

TEST(CbmPass, ListOfAD64) {
  Tree t;
  std::string img = disk(t);
  Result r = program({"--list=csv", img});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string d = img + ",FJ DISK,";
  EXPECT_EQ(r.out, "disk,title,path,type,size,date,time,long_name,attributes\r\n" + d + "\\,dir,,,,,D\r\n" + d +
                       "\\FJ DISK,label,,,,,V\r\n" + d + "\\HELLO.PRG,file,1016,,,HELLO,\r\n" + d +
                       "\\NOTES.TXT,file,508,,,NOTES.TXT,\r\n" + d + "\\£5π~1.USR,file,508,,,£5 π,R\r\n");

  r = program({"--list=json", img});
  ASSERT_EQ(r.status, 0) << r.err;
  // 664 blocks less the three files' eight.
  EXPECT_NE(r.out.find("\"label\":\"FJ DISK\",\"serial\":\"00\",\"filesystem\":\"Commodore DOS 1541\","),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(",\"free\":" + std::to_string(656 * 254) + ",\"count\":3,"),
            std::string::npos)
      << r.out;
}

TEST(CbmPass, SleeveOfAD64) {
  Tree t;
  std::string img = disk(t);
  Result r = program({"-o", "-", "-t", "Shelf 7", img});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("SHELF 7"), std::string::npos);
  EXPECT_NE(r.out.find("Files on this disk:         3"), std::string::npos);
  EXPECT_NE(r.out.find("Bytes free:  " + std::to_string(656 * 254)), std::string::npos);
  for (const std::string& row :
       {file_row("HELLO.PRG", "", 1016), file_row("NOTES.TXT", "", 508), file_row("\x9C" "5\xE3~1.USR", "", 508)})
    EXPECT_NE(r.out.find(row), std::string::npos) << row;

  // Without a title, the disk's name is the sleeve's.
  r = program({"-o", "-", img});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("FJ DISK"), std::string::npos);
}

}  // namespace
