// get_data: every box, text and colour of the form, the answers, the
// re-asked questions and Esc.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/form.h"
#include "dos/conio.h"
#include "support/console.h"

namespace {

using fjtest::ConsoleTest;
using fjtest::expect_frame;
using fjtest::fill;
using fjtest::text_at;

const std::string kBanner = " 3-1/2\" AND 5-1/4\" FLOPPYJACKETPRESS FOR DESKJET PRINTERS Version 2.01 ";

// The full form: title (8 keys), drive, size, destination, then the name.
const char kFullForm[] = "my disk\ra3fout.prn\r";
constexpr int kDriveShot = 8, kSizeShot = 9, kDestShot = 10, kNameShot = 11;
constexpr int kFinal = -1;

class FormTest : public ConsoleTest {
 protected:
  const dos::Screen& shot(int i) { return i == kFinal ? dos::screen() : keys.shots.at(i); }
  // The messages of every error box that waited for a key, in order.
  std::vector<std::string> error_boxes() {
    std::vector<std::string> out;
    for (const auto& s : keys.shots)
      if (text_at(s, 37, 11, 7) == " ERROR ") {
        std::string m = text_at(s, 30, 13, 25);
        out.push_back(m.substr(0, m.find_last_not_of(' ') + 1));
      }
    return out;
  }
};

struct BoxCase {
  const char* name;
  int shot;
  int left, top, right, bottom, style;
  uint8_t attr;
  std::string caption;
  int caption_col;
};

const BoxCase kBoxes[] = {
    {"banner", 0, 1, 1, 80, 4, 2, 0x1E, kBanner, 6},
    {"title", 0, 7, 6, 75, 10, 1, 0x5F, " DISK TITLE ", 36},
    {"drive", kDriveShot, 5, 10, 35, 13, 1, 0x2F, " DRIVE LETTER ", 14},
    {"size", kSizeShot, 15, 13, 45, 16, 1, 0x6F, " SLEEVE SIZE ", 24},
    {"destination", kDestShot, 25, 16, 65, 20, 1, 0x1F, " OUTPUT DESTINATION ", 36},
    {"file_name", kNameShot, 30, 19, 75, 24, 1, 0x70, " OUTPUT FILE NAME ", 44},
    {"status", kFinal, 20, 20, 60, 24, 1, 0x4F, " STATUS ", 37},
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class FormBoxTest : public FormTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(FormBoxTest, FrameCaptionAndColours) {
  const BoxCase& c = GetParam();
  keys.push(kFullForm);
  get_data();
  expect_frame(shot(c.shot), c.left, c.top, c.right, c.bottom, c.style, c.attr, c.caption.c_str(),
               c.caption_col);
}

INSTANTIATE_TEST_SUITE_P(Boxes, FormBoxTest, ::testing::ValuesIn(kBoxes),
                         [](const auto& info) { return std::string(info.param.name); });

struct TextCase {
  int shot;
  int x, y;  // screen position
  std::string text;
  uint8_t attr;
};

const TextCase kTexts[] = {
    {0, 2, 2, std::string(12, ' '), 0x1E},
    {0, 14, 2, "Please place a disk in drive A or B, turn printer on,", 0x1E},
    {0, 24, 3, "then enter the following data . . .", 0x1E},
    {0, 8, 7, std::string(19, ' '), 0x5F},
    {0, 27, 7, "Title of Disk [ENTER for none]:", 0x5F},
    {0, 8, 8, std::string(67, ' '), 0x5F},
    {0, 11, 9, fill(59) + " ", 0x5F},
    {kDriveShot, 6, 11, std::string(29, ' '), 0x2F},
    {kDriveShot, 9, 12, "Drive letter (A or B): " + fill(1), 0x2F},
    {kSizeShot, 16, 14, std::string(29, ' '), 0x6F},
    {kSizeShot, 23, 15, "Press 3 or 5: " + fill(1), 0x6F},
    {kDestShot, 26, 17, std::string(39, ' '), 0x1F},
    {kDestShot, 30, 18, "Press 1 for LPT1:, 2 for LPT2:,", 0x1F},
    {kDestShot, 30, 19, "3 for LPT3, F for DISK FILE: " + fill(1), 0x1F},
    {kNameShot, 35, 20, "Please include drive, path and", 0x70},
    {kNameShot, 35, 21, "filename. EXAMPLE: C:\\MYFILE.PRN", 0x70},
    {kNameShot, 31, 22, std::string(44, ' '), 0x70},
    {kNameShot, 35, 23, "Name: " + fill(30) + "    ", 0x70},
    {kFinal, 21, 21, std::string(39, ' '), 0x4F},
    {kFinal, 28, 22, "WORKING . . . PLEASE WAIT", 0xCF},
    // What the answers left on the screen.
    {kFinal, 11, 9, "MY DISK" + fill(52), 0x5F},
    {kFinal, 9, 12, "Drive letter (A or B): A", 0x2F},
    {kFinal, 23, 15, "Press 3 or 5: 3", 0x6F},
    {kFinal, 30, 19, "3 for LPT3, F for DISK FILE: F", 0x1F},
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << "(" << c.x << "," << c.y << ") \"" << c.text << "\""; }

class FormTextTest : public FormTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(FormTextTest, TextAtItsPlace) {
  const TextCase& c = GetParam();
  keys.push(kFullForm);
  get_data();
  const dos::Screen& s = shot(c.shot);
  int len = static_cast<int>(c.text.size());
  EXPECT_EQ(text_at(s, c.x, c.y, len), c.text);
  EXPECT_TRUE(fjtest::attr_run(s, c.x, c.y, len, c.attr));
}

INSTANTIATE_TEST_SUITE_P(Texts, FormTextTest, ::testing::ValuesIn(kTexts));

// Where each question waits: the cursor on its first field cell or answer
// cell, a solid block.
TEST_F(FormTest, CursorWaitsOnEachFieldAsASolidBlock) {
  keys.push(kFullForm);
  get_data();
  struct {
    int shot, x, y;
  } const waits[] = {{0, 11, 9}, {kDriveShot, 32, 12}, {kSizeShot, 37, 15}, {kDestShot, 59, 19},
                     {kNameShot, 41, 23}};
  for (const auto& w : waits) {
    const dos::Screen& s = shot(w.shot);
    EXPECT_EQ(s.cur_x, w.x) << "shot " << w.shot;
    EXPECT_EQ(s.cur_y, w.y) << "shot " << w.shot;
    EXPECT_EQ(s.cursor_shape, 1) << "shot " << w.shot;
  }
}

TEST_F(FormTest, AnswersAndTheStateItLeaves) {
  std::memset(destination_file, 0, sizeof destination_file);
  keys.push(kFullForm);
  get_data();
  EXPECT_STREQ(title, "MY DISK");
  EXPECT_STREQ(drive, "A");
  EXPECT_STREQ(size, "3");
  EXPECT_STREQ(destination, "F");
  EXPECT_STREQ(destination_file, "OUT.PRN");
  EXPECT_EQ(keys.pending(), 0u);
  const dos::Screen& s = dos::screen();
  EXPECT_CONSOLE_STATE(s, 21, 21, 59, 23, 0xCF, 0);
  EXPECT_EQ(s.beeps, 0u);
  // At the first pass the cells no box covers are cleared to black.
  EXPECT_EQ(text_at(s, 1, 25, 80), std::string(80, ' '));
  EXPECT_TRUE(fjtest::attr_run(s, 1, 25, 80, 0x07));
}

// The pop-up leaves no trace: under it the destination box and the blank
// screen come back before the status box is drawn.
TEST_F(FormTest, FileNamePopUpRestoresWhatItCovered) {
  keys.push(kFullForm);
  get_data();
  const dos::Screen& before = keys.shots[kDestShot];
  const dos::Screen& after = dos::screen();
  for (int y = 19; y <= 24; ++y)
    for (int x = 30; x <= 75; ++x) {
      bool status_box = x <= 60 && y >= 20;
      bool answer_cell = x == 59 && y == 19;
      if (status_box || answer_cell) continue;
      EXPECT_EQ(after.at(x, y), before.at(x, y)) << "column " << x << " row " << y;
    }
}

TEST_F(FormTest, PrinterPortAsksNoFileName) {
  keys.push("\rb52");
  get_data();
  EXPECT_STREQ(title, "");
  EXPECT_STREQ(drive, "B");
  EXPECT_STREQ(size, "5");
  EXPECT_STREQ(destination, "2");
  EXPECT_EQ(keys.shots.size(), 4u);  // no key read for a file name
}

// A later pass starts from the main loop's status box: the area inside
// the border is cleared, row 25 and the outer columns are not; every field
// starts empty, and a port answer keeps the earlier file name.
TEST_F(FormTest, LaterPassStartsEmpty) {
  keys.push("old\ra3fOLD.PRN\r");
  get_data();
  dos::Screen& s = dos::screen();
  fjtest::fill_pattern(s);
  const dos::Screen pattern = s;
  dos::window(21, 21, 59, 23);
  dos::textcolor(15);
  dos::textbackground(4);
  dos::_setcursortype(2);
  keys.shots.clear();
  keys.push("\ra31");
  get_data();
  EXPECT_STREQ(title, "");
  EXPECT_STREQ(destination_file, "OLD.PRN");
  EXPECT_EQ(text_at(keys.shots[0], 11, 9, 59), fill(59));
  EXPECT_EQ(text_at(keys.shots[1], 32, 12, 1), fill(1));
  for (int x = 1; x <= 80; ++x) EXPECT_EQ(s.at(x, 25), pattern.at(x, 25)) << x;
  for (int y = 5; y <= 24; ++y) {
    EXPECT_EQ(s.at(1, y), pattern.at(1, y)) << y;
    EXPECT_EQ(s.at(80, y), pattern.at(80, y)) << y;
  }
  EXPECT_EQ(s.at(2, 5), (dos::Cell{' ', 0x0F}));  // black, still white text colour
}

struct RejectCase {
  const char* name;
  std::vector<int> keys;
  std::vector<std::string> messages;
  const char *drive, *size, *destination;
};

const RejectCase kRejects[] = {
    {"wrong_drive", {'\r', 'c', 'x', 'a', '3', '1'}, {"Invalid drive."}, "A", "3", "1"},
    {"size_is_not_upper_cased", {'\r', 'b', 'a', 'x', '5', '2'}, {"Invalid disk size."}, "B", "5", "2"},
    {"wrong_device", {'\r', 'a', '3', '4', 'x', 'l', 'x', 'f', 'N', '\r'},
     {"Wrong output device.", "Wrong output device."}, "A", "3", "F"},
    {"control_keys_are_wrong_answers", {'\r', '\r', 'x', 8, 'x', 9, 'x', 'a', '5', '3'},
     {"Invalid drive.", "Invalid drive.", "Invalid drive."}, "A", "5", "3"},
    {"esc_closes_the_error_box_only", {'\r', 'z', 27, 'b', '3', '1'}, {"Invalid drive."}, "B", "3", "1"},
    // An extended key is read as 0; its second code closes the error box.
    {"extended_key_at_a_question", {'\r', 0, 59, 'a', 0, 80, '3', '1'},
     {"Invalid drive.", "Invalid disk size."}, "A", "3", "1"},
};

void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.name; }

class RejectTest : public FormTest, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(RejectTest, ErrorBoxThenTheQuestionAgain) {
  const RejectCase& c = GetParam();
  for (int k : c.keys) keys.push_codes({k});
  get_data();
  EXPECT_EQ(error_boxes(), c.messages);
  EXPECT_STREQ(drive, c.drive);
  EXPECT_STREQ(size, c.size);
  EXPECT_STREQ(destination, c.destination);
  EXPECT_EQ(keys.pending(), 0u);
  EXPECT_EQ(dos::screen().beeps, c.messages.size());
}

INSTANTIATE_TEST_SUITE_P(Rejects, RejectTest, ::testing::ValuesIn(kRejects),
                         [](const auto& info) { return std::string(info.param.name); });

// After the error box the screen under it is back and the question is drawn
// again with an empty answer cell.
TEST_F(FormTest, QuestionAskedAgainOnARestoredScreen) {
  keys.push_codes({'\r', 0, 59, 'a', '3', '1'});
  get_data();
  const dos::Screen& asked = keys.shots[1];    // waiting for the first answer
  const dos::Screen& again = keys.shots[3];    // waiting for the second
  EXPECT_EQ(text_at(keys.shots[2], 37, 11, 7), " ERROR ");
  for (int y = 11; y <= 16; ++y)
    for (int x = 25; x <= 55; ++x) EXPECT_EQ(again.at(x, y), asked.at(x, y)) << x << "," << y;
  EXPECT_EQ(again.cur_x, 32);
  EXPECT_EQ(again.cur_y, 12);
  EXPECT_EQ(again.cursor_shape, 1);
}

struct EscCase {
  const char* name;
  const char* keys;
};

const EscCase kEscapes[] = {
    {"title", "ab\x1b" "more"},
    {"drive", "\r\x1b" "more"},
    {"size", "\ra\x1b" "more"},
    {"destination", "\ra3\x1b" "more"},
    {"file_name", "\ra3fOU\x1b" "more"},
};

void PrintTo(const EscCase& c, std::ostream* os) { *os << c.name; }

class EscTest : public FormTest, public ::testing::WithParamInterface<EscCase> {};

TEST_P(EscTest, EndsTheProgramAtOnce) {
  keys.push(GetParam().keys);
  EXPECT_EQ(fjtest::exit_status(get_data), 0);
  EXPECT_EQ(keys.pending(), 4u);
  const dos::Screen& s = dos::screen();
  for (int y = 1; y <= dos::kRows; ++y) EXPECT_TRUE(fjtest::attr_run(s, 1, y, 80, 0x07)) << y;
  EXPECT_EQ(text_at(s, 1, 12, 80), std::string(80, ' '));
}

INSTANTIATE_TEST_SUITE_P(Escapes, EscTest, ::testing::ValuesIn(kEscapes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
