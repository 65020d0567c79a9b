// The caller's byte stream and the local screen of the output operations, and the demo's screens
// as an xterm-family caller sees them.
#include <gtest/gtest.h>

#include <filesystem>

#include "doorkit/ansi_interpreter.h"
#include "support/caller_screen.h"
#include "support/demo_call.h"
#include "support/door_fixture.h"

namespace tallypay::testing {

using enum PcColor;
namespace {

constexpr const char* kReset = "\x1b[0;37;40m";

class CallerOutput : public ::testing::Test {
 protected:
  // Runs body in a remote call (9600 bps on COM1) and returns what the caller received from it.
  std::string Remote(const std::function<void(Door&)>& body, bool ansi = true) {
    fixture.StandardFiles(SfDoorsFields{.baudRate = 9600, .comPort = 1, .ansi = ansi});
    std::size_t before = 0;
    fixture.RunKit([&](Door& door) {
      before = fixture.link.output.size();
      body(door);
      door.Serial().Flush();
      sent = fixture.link.output.substr(before);
      screen = door.Screen().Cells();
      column = door.Screen().Column();
      row = door.Screen().Row();
      attribute = door.Screen().currentAttr;
      EndDoor(0);
    });
    return sent;
  }
  DoorFixture fixture;
  std::string sent;
  CellBuffer screen;
  int column = 0, row = 0, attribute = 0;
};

TEST_F(CallerOutput, WriteLnEndsTheLineInColourSevenAndRestoresTheColour) {
  EXPECT_EQ(Remote([](Door& door) {
              door.DoorSetColor(yellow, black);
              door.DoorWriteLn("");
            }),
            std::string("\x1b[0;1;33;40m") + kReset + "\r\n" + "\x1b[0;1;33;40m");
  EXPECT_EQ(attribute, 14);
}

TEST_F(CallerOutput, WriteLnOfTextWithItsOwnColour) {
  EXPECT_EQ(Remote([](Door& door) { door.DoorWriteLn("\x1b[1;31mHot"); }),
            std::string("\x1b[1;31mHot") + kReset + "\r\n\x1b[0;1;31;40m");
  EXPECT_EQ(screen.RowText(1), "Hot");
  EXPECT_EQ(screen.At(1, 1).attribute, 0x0C);
  EXPECT_EQ(row, 2);
}

// A colour set while earlier output has left a sequence open lands in that sequence on the local
// screen, exactly as the bytes the caller gets do.
TEST(CallerOutputColour, InsideAnOpenSequenceTheColourGoesThroughTheInterpreter) {
  for (const std::string open : {"", "\x1b", "\x1b[", "\x1b[1;"}) {
    SCOPED_TRACE(open.size());
    DoorFixture fixture;
    fixture.StandardFiles(SfDoorsFields{.baudRate = 9600, .comPort = 1});
    fixture.RunKit([&](Door& door) {
      LocalScreen expected;
      AnsiInterpreter reference{expected};
      const std::string before = "ab" + open;
      reference.Write(before + BuildSgr(AttributeOf(yellow, blue)) + "cd");
      door.DoorWrite(before);
      door.DoorSetColor(yellow, blue);
      door.DoorWrite("cd");
      EXPECT_EQ(door.Screen().currentAttr, expected.currentAttr);
      EXPECT_EQ(door.Screen().Column(), expected.Column());
      for (int column = 1; column <= 8; ++column) {
        EXPECT_EQ(door.Screen().Cells().At(column, 1), expected.Cells().At(column, 1)) << column;
      }
      EndDoor(0);
    });
  }
}

TEST_F(CallerOutput, WithAnsiOffOnlyTextAndLineEndsGoOut) {
  EXPECT_EQ(Remote(
                [](Door& door) {
                  door.DoorSetColor(lightRed, black);
                  door.DoorGotoXY(5, 10);
                  door.DoorWriteLn("Plain");
                  door.DoorClrScr();
                },
                false),
            "Plain\r\n\x0c");
  EXPECT_EQ(attribute, 7);
  EXPECT_EQ(screen.RowText(1), "");
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 1);
}

TEST_F(CallerOutput, GotoSendsRowFirst) {
  EXPECT_EQ(Remote([](Door& door) { door.DoorGotoXY(5, 10); }), "\x1b[10;5H");
  EXPECT_EQ(column, 5);
  EXPECT_EQ(row, 10);
}

TEST_F(CallerOutput, BlinkingBackgroundColour) {
  PcColor foreground = black, background = black;
  EXPECT_EQ(Remote([&](Door& door) {
              door.DoorSetColor(lightRed, darkGray);
              foreground = door.DoorGetFg();
              background = door.DoorGetBg();
            }),
            "\x1b[0;5;1;31;40m");
  EXPECT_EQ(foreground, lightRed);
  EXPECT_EQ(background, darkGray);
}

TEST_F(CallerOutput, NumbersTabsAndBackspacesGoOutAsTheyAre) {
  EXPECT_EQ(Remote([](Door& door) {
              door.DoorWriteInt(-5);
              door.DoorWriteInt(0);
              door.DoorWrite("\t\b");
            }),
            "-50\t\b");
}

TEST_F(CallerOutput, ClearScreenClearsTheWindowAndRedrawsTheStatusLine) {
  EXPECT_EQ(Remote([](Door& door) {
              door.DoorWriteLn("old text");
              door.DoorClrScr();
            }),
            std::string("old text") + kReset + "\r\n" + kReset + "\x1b[2J\x1b[H");
  EXPECT_EQ(screen.RowText(1), "");
  EXPECT_NE(screen.RowText(25).find("(9600)"), std::string::npos);
}

TEST_F(CallerOutput, BlankLinesAlwaysWriteAtLeastOne) {
  EXPECT_EQ(Remote([](Door& door) { door.WriteBlankLines(0); }, false), "\r\n");
  EXPECT_EQ(Remote([](Door& door) { door.WriteBlankLines(3); }, false), "\r\n\r\n\r\n");
}

TEST(StatusLine, CallerInformationInItsPlaces) {
  DoorFixture fixture;
  fixture.StandardFiles(SfDoorsFields{.userName = "ANNA B SMITH",
                                      .baudRate = 2400,
                                      .comPort = 2,
                                      .timeLeft = 45,
                                      .securityLevel = 30});
  const DoorRun run = fixture.RunKit([](Door& door) {
    const CellBuffer& cells = door.Screen().Cells();
    EXPECT_EQ(cells.RowText(24), " ANNA B SMITH" + std::string(52, ' ') + "Time On  :   0");
    EXPECT_EQ(cells.RowText(25).substr(0, 19), " Security Level: 30");
    EXPECT_EQ(cells.RowText(25).substr(32, 15), "[HOME] For Help");
    EXPECT_EQ(cells.RowText(25).substr(51, 6), "(2400)");
    EXPECT_EQ(cells.RowText(25).substr(65), "Time Left : 45");
    EXPECT_EQ(cells.At(1, 24).attribute, 112);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.screen.RowText(24), "");  // the end of the door clears the status rows
}

TEST(StatusLine, MinutesCountAcrossMidnight) {
  DoorFixture fixture;
  fixture.clock.SetStart(LocalTime{2026, 12, 22, 23, 59, 30});
  fixture.StandardFiles();
  fixture.RunKit([&](Door& door) {
    fixture.clock.Advance(90 * 1000);  // 00:01:00
    EXPECT_EQ(door.MinutesOn(), 1);
    EXPECT_EQ(door.MinutesLeft(), 44);
    door.DrawStatusLine(false);
    // The drop file gives no rate: a host's caller on the standard streams.
    EXPECT_NE(door.Screen().Cells().RowText(25).find(" (REMOTE) "), std::string::npos);
  });
}

}  // namespace
}  // namespace tallypay::testing

namespace tallypay::testing {
namespace {

TEST(FlowControl, XoffHoldsOutputUntilXon) {
  DoorFixture fixture;
  fixture.StandardFiles(SfDoorsFields{.baudRate = 9600, .comPort = 1});
  fixture.Caller("\x11", 20);
  fixture.RunKit([&](Door& door) {
    fixture.link.incoming = "\x13";
    (void)door.Serial().SerialCharReady();  // the XOFF arrives
    fixture.link.output.clear();
    const std::uint64_t before = fixture.clock.Milliseconds();
    door.DoorWrite("held");
    door.Serial().Flush();
    EXPECT_EQ(fixture.link.output, "held");
    EXPECT_GE(fixture.clock.Milliseconds() - before, 20000u);
    EXPECT_FALSE(door.Serial().SerialCharReady());  // neither XOFF nor XON reaches the reader
  });
}

TEST(FlowControl, AnXoffWithoutXonHoldsOutputNoLongerThanTheInactivityLimit) {
  DoorFixture fixture;
  fixture.StandardFiles(SfDoorsFields{.baudRate = 9600, .comPort = 1});
  fixture.RunKit([&](Door& door) {
    fixture.link.incoming = "\x13";
    (void)door.Serial().SerialCharReady();
    fixture.link.output.clear();
    door.DoorWrite("held");
    door.Serial().Flush();
    EXPECT_EQ(fixture.link.output, "held");
    EXPECT_GE(fixture.clock.Milliseconds(), 180000u);
    EXPECT_LE(fixture.clock.Milliseconds(), 190000u);
  });
}

// While the caller holds output the sysop's screen stays alive: the status line is kept, F9 ends
// the door at once, and the sysop's other keys wait for the next key wait.
TEST(FlowControl, HeldOutputStillServesTheSysop) {
  DoorFixture fixture;
  fixture.StandardFiles(SfDoorsFields{.baudRate = 9600, .comPort = 1});
  fixture.SysopKey(scan::kHome, 20);
  fixture.SysopKey(scan::kF9, 10);
  bool flushed = false;
  std::string presentedWhileHeld;
  fixture.waiter.onWait = [&](int) { presentedWhileHeld = ScreenText(fixture.console.presented); };
  const DoorRun run = fixture.RunKit([&](Door& door) {
    fixture.link.incoming = "\x13";
    (void)door.Serial().SerialCharReady();
    fixture.link.output.clear();
    door.DoorWrite("held");
    door.Serial().Flush();
    flushed = true;
  });
  EXPECT_FALSE(flushed);
  EXPECT_EQ(run.exitCode, 0);
  // At F9, half a minute in; not at the end of the three-minute hold.
  EXPECT_LT(fixture.clock.Milliseconds(), 60000u);
  EXPECT_EQ(fixture.link.output.find("held"), std::string::npos);
  // The sysop saw what the door wrote, with its status line, while the caller held it.
  EXPECT_NE(presentedWhileHeld.find("held"), std::string::npos) << presentedWhileHeld;
  EXPECT_NE(presentedWhileHeld.find("[HOME] For Help"), std::string::npos) << presentedWhileHeld;
}

// The demo's screens through a purchase, chat and the shell: a caller's xterm-family terminal
// shows each one in the cells the DOS console has it (the local door window), cursor included.
// Clearing with ESC[2J alone, or with a form feed, puts them rows off on such a terminal.
TEST(CallerTerminal, EveryScreenStandsWhereTheDosConsoleHasIt) {
  struct Step {
    bool sysop;
    std::string bytes;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string landmark;  // a text of the screen, on the local screen's row below
    int row;
  };
  const std::string f10{'\0', static_cast<char>(scan::kF10)};
  const std::string altD{'\0', static_cast<char>(scan::kAltD)};
  std::vector<Step> toTheReview = {{false, "\r"}, {false, "c"}, {false, "y"}};
  for (const std::string& keys : DemoCardEntriesToTheReview()) toTheReview.push_back({false, keys});
  const std::vector<Case> cases = {
      {"the intro", {}, "PRESS < ENTER > TO CONTINUE", 20},
      {"the item confirmation", {{false, "\r"}, {false, "c"}}, "You have chosen option", 2},
      {"TRANS", {{false, "\r"}, {false, "c"}, {false, "y"}}, "H O W   W O U L D", 2},
      {"the card notice",
       {{false, "\r"}, {false, "c"}, {false, "y"}, {false, "1"}},
       "Please Read Carefully",
       1},
      {"the review screen", toTheReview, "F  I  N  A  L", 1},
      {"chat over the main menu",
       {{false, "\r"}, {true, f10}, {true, "yo"}, {false, "hi"}},
       "[ Chat Mode ]",
       11},
      {"the main menu after chat",
       {{false, "\r"}, {true, f10}, {true, "yo"}, {false, "hi"}, {true, "\x1b"}},
       "Commands [ABCDE]",
       23},
      {"the main menu after the shell, twice",
       {{false, "\r"}, {true, altD}, {true, altD}},
       "Commands [ABCDE]",
       23},
  };
  const std::filesystem::path demo = std::filesystem::path(TALLYPAY_SOURCE_DIR) / "demo";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    SetUpDemoCall(fixture, demo);
    // The first key waits until the emulation probes are over; the hang-up at the end comes
    // once the screen has settled.
    double after = 10;
    for (const Step& step : c.steps) {
      step.sysop ? fixture.Sysop(step.bytes, after) : fixture.Caller(step.bytes, after);
      after = 1;
    }
    fixture.HangUp(after + 4);
    // Both sides at the last wait before the hang-up.
    bool seen = false;
    CellBuffer local;
    int column = 0;
    int row = 0;
    std::string sent;
    fixture.waiter.onWait = [&](int) {
      if (fixture.waiter.script.empty()) return;
      seen = true;
      local = fixture.console.presented;
      column = fixture.console.cursorColumn;
      row = fixture.console.cursorRow;
      sent = fixture.link.output;
    };
    fixture.Run();
    ASSERT_TRUE(seen);

    EXPECT_NE(local.RowText(c.row).find(c.landmark), std::string::npos) << ScreenText(local);
    const VtermScreen caller = CallerTerminal(sent);
    EXPECT_TRUE(SameDoorWindow(caller.Cells(), local));
    EXPECT_EQ(caller.CursorColumn(), column);
    EXPECT_EQ(caller.CursorRow(), row);
  }
}

}  // namespace
}  // namespace tallypay::testing
