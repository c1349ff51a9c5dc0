// The real program over CP/M disks made by cpmtools: the list and the
// sleeve of a CP/M 3 disk with stamps, a label and user areas, and the
// command line's choice of a disk definition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cpm_images.h"
#include "support/run.h"

namespace {

using namespace fjtest;

Result floppyjacket(const std::vector<std::string>& args) {
  Command c;
  c.argv = {FJ_BINARY};
  c.argv.insert(c.argv.end(), args.begin(), args.end());
  c.env = {{"TZ", "UTC"}};
  c.unset_prefixes = {"FLOPPYJACKET_"};
  return fjtest::run(c);
}

// A CPC system disk labelled SHELF 7: files stamped in user 0 and in user
// 4, a system file in each (DOS leaves the root's out, as CP/M's DIR does).
std::string shelf_disk(const Tree& t) {
  std::string img = cpm_image(t, "cpcsys", "-t -L 'SHELF 7'", "shelf.img");
  struct File {
    const char* to;
    size_t size;
    const char* when;
  } files[] = {
      {"0:readme.txt", 452, "1991-04-09 12:34:56"}, {"0:game.bas", 3000, "1986-07-01 09:30:00"},
      {"0:boot.sys", 128, "1985-01-01 00:00:00"},  {"4:notes.txt", 20000, "1988-11-30 23:59:00"},
      {"4:hidden.sys", 10, "1987-02-03 04:05:00"},
  };
  for (const File& f : files) {
    std::string host = t / (std::string(f.to).substr(2));
    write_file(host, std::string(f.size, 'x'));
    run("touch -d '" + std::string(f.when) + " UTC' " + q(host) + " && TZ=UTC cpmcp -p -f cpcsys " + q(img) + " " +
        q(host) + " " + f.to);
  }
  run("cpmchattr -f cpcsys " + q(img) + " s 0:boot.sys 4:hidden.sys");
  return img;
}

TEST(CpmPass, ListAndSleeveOfACpm3Disk) {
  Tree t;
  std::string img = shelf_disk(t);
  Result r = floppyjacket({"--list=csv", img});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string d = img + ",SHELF 7,";
  // The list holds the root's system file too, which the sleeve leaves out.
  EXPECT_EQ(r.out, "disk,title,path,type,size,date,time,long_name,attributes\r\n" + d + "\\,dir,,,,,D\r\n" + d +
                       "\\SHELF 7,label,,,,,V\r\n" + d +
                       "\\README.TXT,file,452,1991-04-09,12:34:00,README.TXT,A\r\n" + d +
                       "\\GAME.BAS,file,3000,1986-07-01,09:30:00,GAME.BAS,A\r\n" + d +
                       "\\BOOT.SYS,file,128,1985-01-01,00:00:00,BOOT.SYS,HSA\r\n" + d + "\\USER4,dir,,,,,D\r\n" + d +
                       "\\USER4\\NOTES.TXT,file,20000,1988-11-30,23:59:00,NOTES.TXT,A\r\n" + d +
                       "\\USER4\\HIDDEN.SYS,file,10,1987-02-03,04:05:00,HIDDEN.SYS,HSA\r\n");

  r = floppyjacket({"-o", "-", "-t", "Cpc disk", img});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("CPC DISK"), std::string::npos);
  for (const char* row : {"  README.TXT 04-09-91     452", "    GAME.BAS 07-01-86    3000", "[USER4]",
                          "   NOTES.TXT 11-30-88   20000", "  HIDDEN.SYS 02-03-87      10"})
    EXPECT_NE(r.out.find(row), std::string::npos) << row;
  EXPECT_EQ(r.out.find("BOOT.SYS"), std::string::npos);
}

// --cpm-format: a name cpmtools knows reads the disk by that definition,
// where the probe would choose another for a blank disk (both read it as
// empty: the system disk's label then tells them apart); any other name
// is a wrong command line.
TEST(CpmPass, ChosenDefinition) {
  Tree t;
  std::string img = cpm_image(t, "cpcsys", "-L BLANK", "blank.img");
  // Found by its directory, the only one over the disk's data that holds
  // its label; chosen as the data format, whose directory the system
  // tracks' blank filler makes empty, it has none.
  Result r = floppyjacket({"--list=json", img});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"title\":\"BLANK\",\"label\":\"BLANK\","), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"filesystem\":\"CP/M (cpcsys)\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"free\":" + std::to_string(169 * 1024)), std::string::npos) << r.out;
  r = floppyjacket({"--cpm-format=cpcdata", "--list=json", img});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"label\":\"\","), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"filesystem\":\"CP/M (cpcdata)\""), std::string::npos) << r.out;

  r = floppyjacket({"--cpm-format", "kaypro", "--list=csv", img});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "floppyjacket: unknown CP/M disk definition 'kaypro'\nTry 'floppyjacket --help'.\n");
  r = floppyjacket({"--help"});
  EXPECT_NE(r.out.find("--cpm-format=NAME"), std::string::npos);
}

}  // namespace
