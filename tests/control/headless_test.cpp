// The real program run headless: standard input is the key script (one byte
// a key, LF is Enter, the end of input is Esc), error boxes show on standard
// error.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/run.h"
#include "support/tree.h"

namespace {

// Runs the program in a directory of its own with drive A on a small
// directory holding one file, and the keys on standard input.
fjtest::Result run(const std::string& keys) {
  fjtest::Tree disk, cwd;
  std::ofstream(disk.path("README.TXT")) << "a file on the disk\n";
  return fjtest::run_program(keys, {{"FLOPPYJACKET_A", disk.root()}}, cwd.root());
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
  fjtest::Result r = run(c.keys);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, c.want_err);
}

INSTANTIATE_TEST_SUITE_P(Scripts, HeadlessTest, ::testing::ValuesIn(kScripts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
