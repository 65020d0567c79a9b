// The caller's byte stream and the local screen of the output operations.
#include <gtest/gtest.h>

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
            std::string("old text") + kReset + "\r\n" + kReset + "\x1b[2J");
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
    EXPECT_EQ(door.Screen().Cells().RowText(25).substr(51, 7), "(LOCAL)");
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

}  // namespace
}  // namespace tallypay::testing
