// The real program run headless: standard input is the key script (one byte
// a key, LF is Enter, the end of input is Esc), error boxes show on standard
// error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Outcome {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string err;
};

std::string make_dir(const char* tag) {
  std::string t = std::string(::testing::TempDir()) + "fj_" + tag + "_XXXXXX";
  char* p = mkdtemp(t.data());
  EXPECT_NE(p, nullptr);
  return t;
}

// Runs the program in a directory of its own with drive A on a small
// directory holding one file, and the keys on standard input.
Outcome run(const std::string& keys) {
  std::string disk = make_dir("disk");
  std::ofstream(disk + "/README.TXT") << "a file on the disk\n";
  std::string cwd = make_dir("cwd");
  std::string in = cwd + "/keys", err = cwd + "/stderr";
  std::ofstream(in, std::ios::binary) << keys;

  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    setenv("FLOPPYJACKET_A", disk.c_str(), 1);
    int i = open(in.c_str(), O_RDONLY);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int o = open("/dev/null", O_WRONLY);
    if (i < 0 || e < 0 || o < 0) _exit(126);
    dup2(i, 0);
    dup2(o, 1);
    dup2(e, 2);
    execl("/usr/bin/timeout", "timeout", "30", FJ_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  Outcome r;
  int ws = 0;
  waitpid(pid, &ws, 0);
  if (WIFEXITED(ws)) r.status = WEXITSTATUS(ws);
  std::ifstream f(err);
  std::stringstream ss;
  ss << f.rdbuf();
  r.err = ss.str();
  std::filesystem::remove_all(disk);
  std::filesystem::remove_all(cwd);
  return r;
}

struct ScriptCase {
  const char* name;
  std::string keys;
  std::string want_err;
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

// Every script chooses drive A and a file OUT.PRN in its root, so a sleeve
// can really be made. After N the trailing Enter and q are never read;
// after Y they are the second form's title and its refused drive answer.
const ScriptCase kScripts[] = {
    {"esc_in_title", "MY\x1b", ""},
    {"end_of_input_in_title", "", ""},
    {"full_form_then_no", "My disk\na3fout.prn\nn\nq", ""},
    {"full_form_then_yes_asks_again", "My disk\na3fOUT.PRN\ny\nq", "Invalid drive.\n"},
    {"wrong_answers_then_no", "T\nc.a9.5x.FOUT.PRN\nN\nq",
     "Invalid drive.\nInvalid disk size.\nWrong output device.\n"},
    {"any_other_key_ends", "T\na5fOUT.PRN\n\n\nq", ""},
};

class HeadlessTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(HeadlessTest, ExitsCleanly) {
  const ScriptCase& c = GetParam();
  Outcome r = run(c.keys);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, c.want_err);
}

INSTANTIATE_TEST_SUITE_P(Scripts, HeadlessTest, ::testing::ValuesIn(kScripts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
