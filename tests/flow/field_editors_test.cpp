// The field editors on a remote call: key filters, counts, fixed layouts, the decision rules,
// and one whole editor screen as the caller receives it and as the sysop sees it.
#include "entry/field_editors.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "doorkit/ansi_interpreter.h"
#include "entry/field_prompts.h"
#include "support/door_fixture.h"
#include "text/cp437.h"

namespace tallypay::testing {

using enum PcColor;
namespace {

// Code-page-437 bytes of a screen text, as a string to build expected rows with.
std::string Bytes(std::string_view text) {
  return std::string(text);
}

using Editor = std::function<std::string(Door&)>;

// Turns an editor that takes a maximum length into an Editor, so cases for different functions fit
// in one table. The capture must be by value: the returned closure is called from the test loop,
// long after the parameters edit and maximum are gone.
Editor Counting(std::string (*edit)(Door&, std::string_view, std::string_view, std::string_view,
                                    std::int16_t),
                std::int16_t maximum) {
  return [=](Door& door) { return edit(door, "line 1", "", "ex", maximum); };
}
// The same adapter for editors without a maximum argument. In the phone case "123\b34567890Y" the
// third digit brings its separator, the backspace takes the 3 along with it, and typing 3 again
// restores both, which gives 123-456-7890.
Editor Fixed(std::string (*edit)(Door&, std::string_view, std::string_view, std::string_view)) {
  return [=](Door& door) { return edit(door, "line 1", "", "ex"); };
}

// One run of an editor. A case with a value expects the editor to return, and its exitCode is then
// not looked at; a case with nullopt expects the door to end inside the editor with exitCode.
struct EditorCase {
  const char* name;
  Editor editor;
  std::string keys;
  std::optional<std::string> value;  // nullopt: the door ends
  int exitCode = 0;                  // when the door ends
};

// In the first case, "\b\bAB\bC\rY", two backspaces meet an empty value, AB is typed, the third
// backspace leaves A, C makes AC, Enter ends the input and Y accepts it. In "5\rQ55\rY" the
// refused 5 must be dropped before the retry, or the result would be 555 and not 55.
TEST(FieldEditors, FiltersCountsAndDecisions) {
  const EditorCase cases[] = {
      {"backspace on empty does nothing, after two letters it leaves one",
       Counting(EditLetters, 20), "\b\bAB\bC\rY", "AC"},
      {"maximum reached ends the input, lower case stored as capitals", Counting(EditLetters, 2),
       "ncY", "NC"},
      {"letters take blank and hyphen only", Counting(EditLetters, 20), "j0o-e 1.\ry", "JO-E "},
      {"keys other than Y N Q are ignored at the box", Counting(EditLetters, 20), "AB\rxz\rY",
       "AB"},
      {"N starts again with an empty value", Counting(EditLetters, 20), "AB\rNCD\rY", "CD"},
      {"letters: one letter is refused", Counting(EditLetters, 20), "A\rYBC\rY", "BC"},
      {"letters: Q on one letter still quits", Counting(EditLetters, 20), "A\rQ", std::nullopt, 1},
      {"digits ignore blanks and letters, keep hyphens", Counting(EditDigits, 20), "12 a-3\rY",
       "12-3"},
      {"digits: Q under two characters is not honoured", Counting(EditDigits, 20), "5\rQ55\rY",
       "55"},
      {"digits: Q with two characters quits", Counting(EditDigits, 20), "55\rQ", std::nullopt, 1},
      {"letters and digits: Q under two characters is not honoured",
       Counting(EditLettersDigits, 20), "a\rQa1\rY", "A1"},
      {"letters and digits take no punctuation", Counting(EditLettersDigits, 20), "d12.3-4\rY",
       "D123-4"},
      {"optional letters accept an empty value", Counting(EditOptionalLetters, 20), "\rY", ""},
      {"optional letters: Q quits", Counting(EditOptionalLetters, 20), "\rQ", std::nullopt, 1},
      {"free text keeps case and punctuation", Fixed(EditFreeText), "12 Main St., apt #4\rY",
       "12 Main St., apt #4"},
      {"free text: an empty value is refused", Fixed(EditFreeText), "\rYx\rY", "x"},
      {"free text: Q quits", Fixed(EditFreeText), "x\rQ", std::nullopt, 1},
      {"phone: separators put in, Enter and letters ignored", Fixed(EditPhone), "91\ra0555-0147Y",
       "910-555-0147"},
      {"phone: backspace after a separator takes the digit before it", Fixed(EditPhone),
       "123\b34567890Y", "123-456-7890"},
      {"phone: Q quits", Fixed(EditPhone), "9105550147Q", std::nullopt, 1},
      {"expiry", Fixed(EditExpiry), "0597Y", "05/97"},
      {"expiry has no range check", Fixed(EditExpiry), "9999Y", "99/99"},
      {"ssn: backspace after the second separator", Fixed(EditSsn), "12345\b56789Y", "123-45-6789"},
      {"backspace on an empty fixed layout is ignored", Fixed(EditSsn), "\b\b123456789Y",
       "123-45-6789"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case keeps keys left unread by one editor from reaching the next.
    DoorFixture fixture;
    fixture.StandardFiles(SfDoorsFields{.baudRate = 9600, .comPort = 1});
    fixture.Caller(c.keys);
    std::optional<std::string> value;
    // The assignment happens only when the editor returns. If Q ends the door inside the editor,
    // value stays nullopt and the EndDoor below is not reached.
    const DoorRun run = fixture.RunKit([&](Door& door) {
      value = c.editor(door);
      // 7 differs from the 1 that quitting gives, so the exit code alone tells a normal return
      // from a quit.
      EndDoor(7);
    });
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(run.exitCode, c.value ? 7 : c.exitCode);
  }
}

// The caller's view of the colour and line-end conventions.
std::string Sgr(int foreground) {
  // The argument is a whole attribute byte. The colours passed here run from 2 to 13, so the
  // background bits stay zero, which is black.
  return BuildSgr(static_cast<std::uint8_t>(foreground));
}
// A line end on the wire is colour 7, CR LF, then the text colour again. Line("", 12) is therefore
// not empty: it still holds two colour changes around the CR LF.
std::string Line(std::string_view text, int colorAfter) {
  return std::string(text) + Sgr(7) + "\r\n" + Sgr(colorAfter);
}
// One corner, 67 bars and one corner make 69 columns, the same width as the question row of the
// box. Each character is one byte in code page 437, so size and column count agree.
std::string BoxRule() {
  return Bytes("╠"_cp437) + Repeat("═"_cp437, 67) + Bytes("╝"_cp437);
}

class StateScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture.StandardFiles(SfDoorsFields{.baudRate = 9600, .comPort = 1});
    // Two letters fill the state field, so no Enter is sent. No Y, N or Q follows, which leaves
    // the door waiting at the box with the whole screen still up.
    fixture.Caller("n").Caller("cx");  // the x waits at the box
    run = fixture.RunKit([&](Door& door) {
      // Fixes the starting colour, so the expected bytes don't depend on what start-up left set.
      door.DoorSetColor(lightGray, black);
      // The flush has to come before the size is taken; start-up output still in the buffer would
      // otherwise be counted as part of the editor's screen.
      door.Serial().Flush();
      before = fixture.link.output.size();
      Session session;
      AskState(door, session);
    });
  }
  DoorFixture fixture;
  DoorRun run;
  std::size_t before = 0;
};

TEST_F(StateScreen, CallerBytes) {
  std::string expected = "\x1b[2J\x1b[H";
  // Six empty lines after the clear put the prompt on row 7, where LocalCells looks for it.
  for (int i = 0; i < 6; ++i) expected += Line("", 7);
  expected += Sgr(12) + Line("Enter Your State", 12) + Line("", 12) + Line("", 12);
  expected += "EXAMPLE : " + Sgr(2) + Line(" NC", 2) + Sgr(12) + "        >  " + Sgr(7);
  // The first line end closes the input row 11 and the second leaves row 12 empty, so the box
  // starts on row 13.
  expected += "NC" + Line("", 7) + Line("", 7) + Sgr(12);
  expected += Sgr(13) + Bytes("╔═>"_cp437) + Sgr(10) + " Is This Correct?  [" + Sgr(12) + "Y" +
              Sgr(10) + "] = Yes   [" + Sgr(12) + "N" + Sgr(10) + "]=No   [" + Sgr(12) + "Q" +
              Sgr(10) + "]" + Sgr(10) + " = Quit Back To BBS " + Sgr(13) + Bytes("<═╗"_cp437) +
              Line("", 13);
  expected += Sgr(13) + Line(BoxRule(), 13);
  expected += Sgr(13) + Line("║"_cp437, 13);
  expected +=
      Sgr(13) + Bytes("╚══> "_cp437) + Sgr(10) + "NC" + Sgr(13) + Bytes(" <══> "_cp437) + Sgr(7);
  // The comparison runs to the end of the output, so it also shows that the ignored x sent nothing
  // back.
  EXPECT_EQ(run.callerBytesAtEnd.substr(before), expected);
}

TEST_F(StateScreen, LocalCells) {
  const CellBuffer& cells = run.screenAtEnd;
  const std::pair<int, std::string> rows[] = {
      {6, ""},
      {7, "Enter Your State"},
      {8, ""},
      {9, ""},
      {10, "EXAMPLE :  NC"},
      {11, "        >  NC"},
      {12, ""},
      {13, Bytes("╔═> Is This Correct?  [Y] = Yes   [N]=No   [Q] = Quit Back To BBS <═╗"_cp437)},
      {14, BoxRule()},
      {15, Bytes("║"_cp437)},
      {16, Bytes("╚══> NC <══>"_cp437)},
  };
  for (const auto& [row, text] : rows) {
    SCOPED_TRACE(row);
    EXPECT_EQ(cells.RowText(row), text);
  }
  EXPECT_EQ(cells.RowText(13).size(), 69u);
  // Colours: prompt 12, example 2, typed input 7, box 13 with its texts 10 and keys 12.
  const std::tuple<int, int, int> colors[] = {
      {1, 7, 12},  {1, 10, 12},  {11, 10, 2},  {9, 11, 12},  {12, 11, 7}, {13, 11, 7}, {1, 13, 13},
      {5, 13, 10}, {24, 13, 12}, {66, 13, 10}, {68, 13, 13}, {6, 16, 10}, {8, 16, 13}, {1, 14, 13},
  };
  // Columns count from 1. In row 13 the corner takes 3 columns and " Is This Correct?  [" takes
  // 20, so Y stands at 24. Column 66 is the blank before the closing corner, which still has the
  // text colour 10.
  for (const auto& [column, row, attribute] : colors) {
    SCOPED_TRACE(::testing::Message() << "column " << column << " row " << row);
    EXPECT_EQ(cells.At(column, row).attribute, attribute);
  }
}

}  // namespace
}  // namespace tallypay::testing
