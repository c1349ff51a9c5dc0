// Apple II disks through the real program: the shelf list and a sleeve of
// a DOS 3.3 disk in ProDOS's order of sectors and of a ProDOS volume in
// DOS 3.3's, each written by the tests' own writer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/apple_disks.h"
#include "support/run.h"

namespace {

using fjtest::Tree;

fjtest::Result program(const std::vector<std::string>& args) {
  fjtest::Command c;
  c.argv = {FJ_BINARY};
  c.argv.insert(c.argv.end(), args.begin(), args.end());
  c.env = {{"TZ", "UTC"}};
  c.unset_prefixes = {"FLOPPYJACKET_"};
  return fjtest::run(c);
}

std::string save(const Tree& t, const std::string& name, const std::vector<uint8_t>& bytes) {
  fjtest::write_file(t / name, std::string(bytes.begin(), bytes.end()));
  return t / name;
}

// A sleeve's row, as the catalogue lays it out: name, date (blank for
// none), size.
std::string row(const char* name, const char* date, unsigned size) {
  char text[40];
  std::snprintf(text, sizeof text, "%12s %8s %7u", name, date, size);
  return text;
}

long after(const std::string& s, const std::string& label) {
  size_t p = s.find(label);
  return p == std::string::npos ? -1 : std::atol(s.c_str() + p + label.size());
}

struct Case {
  const char* what;
  std::string image;
  std::string title;               // the list's, with no -t
  std::vector<std::string> lines;  // the CSV after its header, the root's row first
  std::vector<std::string> rows;   // on the sleeve
  long free, files;
};

std::vector<Case> cases(const Tree& t) {
  fjtest::Dos33Disk dos;
  dos.add("HELLO", 0x02, 300);
  dos.add("MY PROGRAM", 0x84, 1000);
  fjtest::Dos33Disk::erase(dos.add("GONE", 0x00, 10));
  dos.add("NOTES", 0x00, 0);
  fjtest::ProdosDisk pro("WORK.DISK");
  pro.file(fjtest::ProdosDisk::kRoot, "PRODOS", 0xFF, 500);
  uint16_t sub = pro.mkdir(fjtest::ProdosDisk::kRoot, "LETTERS");
  pro.file(sub, "TO.BOB", 0x04, 1234, fjtest::prodos_date(3, 1, 2), fjtest::prodos_time(9, 5));
  pro.file(sub, "UNDATED", 0x06, 99, 0, 0);
  std::string d = save(t, "games.po", dos.prodos_order()), p = save(t, "work.dsk", pro.dos_order());
  return {
      {"DOS 3.3",
       d,
       "GAMES",
       {d + ",GAMES,\\,dir,,,,,D", d + ",GAMES,\\HELLO.BAS,file,768,,,HELLO,",
        d + ",GAMES,\\MYPROG~1.BIN,file,1280,,,MY PROGRAM,R", d + ",GAMES,\\NOTES.TXT,file,256,,,NOTES,"},
       {row("HELLO.BAS", "", 768), row("MYPROG~1.BIN", "", 1280), row("NOTES.TXT", "", 256)},
       long(dos.free_sectors()) * 256,
       3},
      {"ProDOS",
       p,
       "WORK.DISK",
       {p + ",WORK.DISK,\\,dir,,,,,D", p + ",WORK.DISK,\\WORK.DISK,label,,,,,V",
        p + ",WORK.DISK,\\PRODOS.SYS,file,500,1991-04-09,12:34:00,PRODOS,",
        p + ",WORK.DISK,\\LETTERS,dir,,1991-04-09,12:34:00,LETTERS,D",
        p + ",WORK.DISK,\\LETTERS\\TO.BOB,file,1234,2003-01-02,09:05:00,TO.BOB,",
        p + ",WORK.DISK,\\LETTERS\\UNDATED.BIN,file,99,,,UNDATED,"},
       {row("PRODOS.SYS", "04-09-91", 500), "[LETTERS]", row("TO.BOB", "01-02-03", 1234), row("UNDATED.BIN", "", 99)},
       long(pro.free_blocks()) * 512,
       4},
  };
}

TEST(ApplePass, ListsAndSleeves) {
  Tree t;
  for (const Case& c : cases(t)) {
    SCOPED_TRACE(c.what);
    fjtest::Result r = program({"--list=csv", c.image});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string want = "disk,title,path,type,size,date,time,long_name,attributes\r\n";
    for (const std::string& l : c.lines) want += l + "\r\n";
    EXPECT_EQ(r.out, want);

    r = program({"--list=json", c.image});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"free\":" + std::to_string(c.free) + ","), std::string::npos) << r.out;

    r = program({"-o", "-", "-t", "APPLE", c.image});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("APPLE"), std::string::npos);
    EXPECT_EQ(after(r.out, "Bytes free: "), c.free);
    EXPECT_EQ(after(r.out, "Files on this disk:"), c.files);
    for (const std::string& row : c.rows) EXPECT_NE(r.out.find(row), std::string::npos) << row;
    EXPECT_EQ(r.out.find("GONE"), std::string::npos);
  }
}

}  // namespace
