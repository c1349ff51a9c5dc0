// A double-sided DFS disc through the real program: its list, and a sleeve
// of it.
#include <gtest/gtest.h>

#include <string>

#include "support/acorn_disc.h"
#include "support/run.h"

namespace {

using fjtest::laid_out;

fjtest::Result floppyjacket(const std::vector<std::string>& args) {
  fjtest::Command c;
  c.argv = {FJ_BINARY};
  c.argv.insert(c.argv.end(), args.begin(), args.end());
  c.unset_prefixes = {"FLOPPYJACKET_"};
  return fjtest::run(c);
}

TEST(AcornDfsPass, ListAndSleeve) {
  fjtest::Tree t;
  std::string img = t / "games.dsd";
  fjtest::write_file(img, fjtest::dsd(laid_out({"GAMES DISC 1",
                                                800,
                                                {{"!BOOT", '$', false, 40},
                                                 {"MENU", '$', true, 1200},
                                                 {"GAME", 'B', false, 0x20010},
                                                 {"PRICE\x60", '$', false, 256}}}),
                                      laid_out({"SIDE ONE", 800, {{"THIRD", '$', false, 700}, {"FOURTH", 'Y', true, 5000}}})));

  fjtest::Result r = floppyjacket({"--list=csv", img});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string d = img + ",GAMES DISC 1,";
  EXPECT_EQ(r.out, "disk,title,path,type,size,date,time,long_name,attributes\r\n" +
                       d + "\\,dir,,,,,D\r\n" +
                       d + "\\GAMES DISC 1,label,,,,,V\r\n" +
                       d + "\\PRICE\u00A3,file,256,,,PRICE\u00A3,\r\n" +
                       d + "\\MENU,file,1200,,,MENU,R\r\n" +
                       d + "\\!BOOT,file,40,,,!BOOT,\r\n" +
                       d + "\\B,dir,,,,B,D\r\n" +
                       d + "\\B\\GAME,file,131088,,,GAME,\r\n" +
                       d + "\\SIDE1,dir,,,,:2,D\r\n" +
                       d + "\\SIDE1\\THIRD,file,700,,,THIRD,\r\n" +
                       d + "\\SIDE1\\Y,dir,,,,Y,D\r\n" +
                       d + "\\SIDE1\\Y\\FOURTH,file,5000,,,FOURTH,R\r\n");

  // The rows leave the date blank; the free space is both sides'.
  r = floppyjacket({"-o", "-", "-t", "T", img});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* row : {"Files on this disk:         9", "Bytes free:  269568", "[ROOT DIRECTORY]",
                          "       PRICE\x9C              256", "         MENU             1200", "[B]",
                          "         GAME           131088", "[SIDE1]", "[Y]", "       FOURTH             5000"})
    EXPECT_NE(r.out.find(row), std::string::npos) << row;
}

}  // namespace
