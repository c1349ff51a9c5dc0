// Short names of host names, and the DOS rules for typed file names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/drive/shortname.h"

namespace {

// Short names of one directory's host names, in the order given.
std::vector<std::string> shorts(const std::vector<std::string>& names) {
  std::vector<std::string_view> views(names.begin(), names.end());
  std::vector<dos::ShortName> out;
  dos::assign_short_names(views, out);
  std::vector<std::string> s;
  for (auto& n : out) s.emplace_back(n.data());
  return s;
}

TEST(ShortName, EachNameAloneInItsDirectory) {
  struct Case {
    const char* host;
    const char* dos;
  } cases[] = {
      {"README.TXT", "README.TXT"},
      {"readme.txt", "README.TXT"},
      {"Autoexec.Bat", "AUTOEXEC.BAT"},
      {"A", "A"},
      {"DATA.OLD", "DATA.OLD"},
      {"ABCDEFGH.TXT", "ABCDEFGH.TXT"},
      {"ABCDEFGHI.TXT", "ABCDEF~1.TXT"},      // name part too long
      {"notes.text", "NOTES~1.TEX"},          // extension too long
      {"Long File Name.txt", "LONGFI~1.TXT"}, // blanks dropped
      {"a+b,c.d", "A_B_C~1.D"},               // characters 8.3 names refuse
      {"archive.tar.gz", "ARCHIV~1.GZ"},      // extra dots dropped, last extension kept
      {"abc.", "ABC~1"},
      {"x y", "XY~1"},
      {"caf\xc3\xa9.txt", "CAF\x90.TXT"},     // e acute: capital in code page 437
      {"\xc3\xa1.txt", "\xa0.TXT"},           // a acute: no capital there, kept small
      {"\xe2\x82\xac" "uro.txt", "_URO~1.TXT"},  // euro sign: not in the code page
      {"bad\xff.txt", "BAD_~1.TXT"},          // not UTF-8
      {"PROGRA~1", "PROGRA~1"},
      {"a b.c d", "AB~1.CD"},                 // blanks dropped from both parts
      {"  lead.txt", "LEAD~1.TXT"},           // leading blanks too
      {"[x].t;t", "_X_~1.T_T"},
      {"12345678.1234", "123456~1.123"},
  };
  for (const Case& c : cases) EXPECT_EQ(shorts({c.host})[0], c.dos) << c.host;
}

TEST(ShortName, TailsCountUpAndNeverClash) {
  // Byte order decides who gets ~1, whatever order the host lists them in.
  EXPECT_EQ(shorts({"Long File B.txt", "Long File A.txt"}),
            (std::vector<std::string>{"LONGFI~2.TXT", "LONGFI~1.TXT"}));
  // An upper-case name keeps its name; its lower-case twin gets a tail.
  EXPECT_EQ(shorts({"readme.txt", "README.TXT"}), (std::vector<std::string>{"README~1.TXT", "README.TXT"}));
  // A tail never takes a name that a host name holds as it stands.
  EXPECT_EQ(shorts({"longfilename", "LONGFI~1"}), (std::vector<std::string>{"LONGFI~2", "LONGFI~1"}));
}

// Tails go in byte order of the host names, whatever part of them the
// names share: names alike well past their first 8 bytes, a name that
// begins another, and a space before a dot.
TEST(ShortName, TailsFollowByteOrderOfNamesAlikeAtLength) {
  EXPECT_EQ(shorts({"Alpha Beta Gamma 2.txt", "Omega Long Name.txt", "Alpha Beta Gamma.txt2", "Alpha Beta Gamma 1.txt",
                    "Alpha Beta Gamma.txt"}),
            (std::vector<std::string>{"ALPHAB~2.TXT", "OMEGAL~1.TXT", "ALPHAB~4.TXT", "ALPHAB~1.TXT", "ALPHAB~3.TXT"}));
  EXPECT_EQ(shorts({"Long File Name 2", "Long File Name"}), (std::vector<std::string>{"LONGFI~2", "LONGFI~1"}));
}

TEST(ShortName, TenthTailShortensTheBasis) {
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) names.push_back("Document number " + std::to_string(100 + i) + ".doc");
  std::vector<std::string> s = shorts(names);
  EXPECT_EQ(s[0], "DOCUME~1.DOC");
  EXPECT_EQ(s[8], "DOCUME~9.DOC");
  EXPECT_EQ(s[9], "DOCUM~10.DOC");
  EXPECT_EQ(s[11], "DOCUM~12.DOC");
}

// Each basis counts its own tails, however many bases a directory holds.
TEST(ShortName, EachBasisCountsItsOwnTails) {
  std::vector<std::string> names;
  for (int i = 1000; i < 1300; ++i)
    for (const char* part : {" long two.txt", " long one.txt"}) names.push_back("B" + std::to_string(i) + part);
  std::vector<std::string> s = shorts(names);
  for (int i = 0; i < 300; ++i) {
    std::string basis = "B" + std::to_string(1000 + i) + "L";
    EXPECT_EQ(s[2 * i], basis + "~2.TXT") << names[2 * i];
    EXPECT_EQ(s[2 * i + 1], basis + "~1.TXT") << names[2 * i + 1];
  }
}

TEST(DosFileName, TypedNames) {
  struct Case {
    const char* typed;
    const char* dos;  // null: refused
  } cases[] = {
      {"sleeve.pcl", "SLEEVE.PCL"},
      {"SLEEVE", "SLEEVE"},
      {"VERYLONGNAME.TEXT", "VERYLONG.TEX"},  // DOS cuts, it does not refuse
      {"CAF\x82.TXT", "CAF\x90.TXT"},
      {"", nullptr},
      {".PCL", nullptr},
      {"A.B.C", nullptr},
      {"A B.TXT", nullptr},
      {"A*.TXT", nullptr},
      {"A?.TXT", nullptr},
      {"A+B", nullptr},
      {"A|B", nullptr},
      {"A\"B", nullptr},
      {"CON", nullptr},
      {"con.txt", nullptr},
      {"AUX", nullptr},
      {"COM1", nullptr},
      {"COM4.DAT", nullptr},
      {"CLOCK$", nullptr},
      {"PRN", nullptr},
      {"NUL.X", nullptr},
      {"LPT3", nullptr},
      {"COM5", "COM5"},
      {"CONSOLE", "CONSOLE"},
  };
  for (const Case& c : cases) {
    dos::ShortName out;
    bool ok = dos::dos_file_name(c.typed, out);
    if (c.dos) {
      ASSERT_TRUE(ok) << c.typed;
      EXPECT_STREQ(out.data(), c.dos) << c.typed;
    } else {
      EXPECT_FALSE(ok) << c.typed;
    }
  }
}

}  // namespace
