// make install and make uninstall into a scratch DESTDIR, and the bash
// completion they install, run by bash-completion itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/files.h"
#include "support/run.h"
#include "support/tree.h"

namespace fjtest {
namespace {

// make in the source tree on this build directory, its configuration left
// as it is (-o all), with none of a surrounding make's or dh's variables.
Result make(const std::string& target, const Tree& dest, const std::string& prefix) {
  Command c;
  c.argv = {"make", "-s", "-C", FJ_SOURCE_DIR, "-o", "all", target, "BUILD=" FJ_BUILD_DIR,
            "DESTDIR=" + dest.root(), "PREFIX=" + prefix};
  c.unset_prefixes = {"MAKE", "MFLAGS", "DESTDIR", "PREFIX"};
  return run(c);
}

Result run_args(const std::vector<std::string>& argv) {
  Command c;
  c.argv = argv;
  return run(c);
}

std::set<std::string> files_under(const std::string& dir) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (!e.is_directory()) out.insert(e.path().string().substr(dir.size()));
  return out;
}

TEST(Install, BothProgramsTheirPagesAndCompletionUnderDestdirAndPrefixThenUninstallRemovesThem) {
  Tree dest;
  dest.file("opt/fj/share/man/man1/other.1");  // not ours: stays
  Result r = make("install", dest, "/opt/fj");
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  std::set<std::string> want = {
      "/opt/fj/bin/floppyjacket",
      "/opt/fj/share/man/man1/floppyjacket.1",
      "/opt/fj/share/man/man1/floppyjacket-pdf.1",
      "/opt/fj/share/man/man1/other.1",
      "/opt/fj/share/bash-completion/completions/floppyjacket",
      "/opt/fj/share/bash-completion/completions/floppyjacket-pdf",
  };
#ifdef FJ_HAVE_PDF
  want.insert("/opt/fj/bin/floppyjacket-pdf");
#endif
  EXPECT_EQ(files_under(dest.root()), want);

  // The programs run from where they were put, and man finds the page there.
  Result v = run_args({dest / "opt/fj/bin/floppyjacket", "--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_NE(v.out.find("2."), std::string::npos) << v.out;
#ifdef FJ_HAVE_PDF
  EXPECT_EQ(run_args({dest / "opt/fj/bin/floppyjacket-pdf", "--version"}).status, 0);
#endif
  if (shell("command -v man >/dev/null").status == 0) {
    Result m = shell("man -w floppyjacket", {{"MANPATH", dest / "opt/fj/share/man"}});
    EXPECT_EQ(m.out, dest / "opt/fj/share/man/man1/floppyjacket.1\n") << m.err;
  }

  // An uninstall that names another place than the install's is refused,
  // and nothing is removed: not the staged files, nor what lies under the
  // other place (here the real PREFIX of a forgotten DESTDIR).
  Tree elsewhere;
  elsewhere.file("opt/fj/bin/floppyjacket");
  for (auto [other, prefix] : {std::pair{&elsewhere, "/opt/fj"}, std::pair{&dest, "/usr/local"}}) {
    r = make("uninstall", *other, prefix);
    EXPECT_NE(r.status, 0) << prefix;
    EXPECT_NE(r.out.find("the last install from"), std::string::npos) << r.out;
  }
  EXPECT_EQ(files_under(elsewhere.root()), std::set<std::string>{"/opt/fj/bin/floppyjacket"});
  EXPECT_EQ(files_under(dest.root()), want);

  r = make("uninstall", dest, "/opt/fj");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(files_under(dest.root()), std::set<std::string>{"/opt/fj/share/man/man1/other.1"});
  // Once removed, a second uninstall has nothing left to do.
  r = make("uninstall", dest, "/opt/fj");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("nothing installed from"), std::string::npos) << r.out;
}

const char* const kCompletion = FJ_SOURCE_DIR "/completion/floppyjacket";
const char* const kBashCompletion = "/usr/share/bash-completion/bash_completion";

TEST(Completion, TheFileParses) {
  Result r = run_args({"bash", "-n", kCompletion});
  EXPECT_EQ(r.status, 0) << r.err;
}

// What bash-completion offers for the last word of a command line typed
// in a directory holding disk.img, SLEEVE.PRN and a subdirectory.
std::string complete(const Tree& in, const std::string& words) {
  std::string script = std::string("source ") + kBashCompletion + "; source " + kCompletion +
                       "; cd " + in.root() + "; COMP_WORDS=(" + words +
                       "); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 )); COMP_LINE=\"${COMP_WORDS[*]}\";"
                       " COMP_POINT=${#COMP_LINE};"
                       " f=$(complete -p ${COMP_WORDS[0]} | sed 's/.*-F \\([^ ]*\\) .*/\\1/');"
                       " $f ${COMP_WORDS[0]} \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\";"
                       " for w in \"${COMPREPLY[@]}\"; do echo \"$w\"; done | sort | tr '\\n' ' '";
  return run_args({"bash", "-c", script}).out;
}

TEST(Completion, OptionsTheirValuesAndFiles) {
  if (!exists(kBashCompletion)) GTEST_SKIP() << "bash-completion is not installed";
  Tree t;
  t.file("disk.img");
  t.file("SLEEVE.PRN");
  t.dir("shelf");
  struct Case {
    const char* words;
    const char* offered;
  } cases[] = {
      {"floppyjacket --size ''", "3 5 "},
      {"floppyjacket -s ''", "3 5 "},
      {"floppyjacket --size=", "3 5 "},
      {"floppyjacket -p ''", "1 2 3 "},
      {"floppyjacket --port=2", "2 "},
      {"floppyjacket --s", "--size= "},
      {"floppyjacket --", "--cpm-format= --each --filesystem= --help --index --labels= --list= --output= --port= --raw= --size= --title= --version "},
      {"floppyjacket --labels=", "avery-5096 avery-5196 avery-l7666 "},
      {"floppyjacket --labels=avery-l", "avery-l7666 "},
      {"floppyjacket --e", "--each "},
      {"floppyjacket --list=", "csv disks html json "},
      {"floppyjacket --list ''", "csv disks html json "},
      {"floppyjacket --list=h", "html "},
      {"floppyjacket --each d", "disk.img "},
      {"floppyjacket --raw=d", "disk.img "},
      {"floppyjacket --filesystem=c", "cbm cpm "},
      {"floppyjacket --cpm-format=cpc", "cpcdata cpcsys "},
      {"floppyjacket -t ''", ""},
      {"floppyjacket d", "disk.img "},
      {"floppyjacket -o ''", "SLEEVE.PRN disk.img shelf "},
      {"floppyjacket -s 5 sh", "shelf "},
      // libpaper's names, as its paperconf lists them.
      {"floppyjacket-pdf --paper le", "ledger legal letter "},
      {"floppyjacket-pdf --paper=a", "a0 a1 a10 a2 a3 a4 a5 a6 a7 a8 a9 archA archB archC archD archE "},
      {"floppyjacket-pdf --p", "--paper= --png "},
      {"floppyjacket-pdf S", "SLEEVE.PRN "},
  };
  for (const Case& c : cases) EXPECT_EQ(complete(t, c.words), c.offered) << c.words;
}

}  // namespace
}  // namespace fjtest
