// A local logon at a console pseudo-terminal: the name question, the status line in rows 24 and
// 25, F9 ending the door, and the sysop's terminal settings given back exactly; a console of
// 80x24 says what it misses, and shows it all once it is made larger.
#include <gtest/gtest.h>

#include "support/door_fixture.h"
#include "support/pty_harness.h"

namespace tallypay::testing {
namespace {

bool ScreenShows(const Peer& console, std::string_view text) {
  return console.Screen().Text().find(text) != std::string::npos;
}

TEST(LocalLogonAtAConsole, AsksTheNameShowsTheStatusLineAndF9EndsIt) {
  DoorProcess door(TALLYPAY_BINARY);
  const std::string dropPath = door.Dir().Path().string();
  door.Dir().Write("door.cfg", "SF\r\n" + dropPath + "\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
  door.Dir().Write("SFDOORS.DAT", JoinCrLf(SfDoorsLines(SfDoorsFields{})));
  door.Dir().Write("TALLYPAY.DAT", ChargeConfigText(SampleItems()));
  door.Dir().Write("MAIN.ANS", "\x1b[1;33mMAIN MENU IN COLOUR\x1b[0m\r\n");
  Peer& console = door.UseConsolePty();
  door.Start({"door.cfg", "/L"});

  ASSERT_TRUE(console.WaitUntil([&] { return ScreenShows(console, "Please enter your name:"); }))
      << console.Screen().Text() << door.Stderr();
  ASSERT_TRUE(console.Send("JOHN Q DOE\r"));
  ASSERT_TRUE(console.WaitUntil([&] { return ScreenShows(console, "MAIN MENU IN COLOUR"); }))
      << console.Screen().Text();
  ASSERT_TRUE(console.WaitForRow(25, "Time Left : 60")) << console.Screen().Text();
  EXPECT_NE(console.Screen().Row(24).find(" JOHN Q DOE"), std::string::npos)
      << console.Screen().Text();
  EXPECT_NE(console.Screen().Row(24).find("Time On  :   0"), std::string::npos)
      << console.Screen().Text();
  EXPECT_NE(console.Screen().Row(25).find("(LOCAL)"), std::string::npos) << console.Screen().Text();
  EXPECT_NE(console.Screen().Row(25).find("Security Level: 0"), std::string::npos)
      << console.Screen().Text();
  // The screen file's bright yellow (PC colour 14) on black, and the status line's black on light
  // grey.
  const int menuRow = console.Screen().FindRow("MAIN MENU");
  ASSERT_NE(menuRow, 0) << console.Screen().Text();
  EXPECT_EQ(console.Screen().ForegroundAt(1, menuRow), 14);
  EXPECT_EQ(console.Screen().BackgroundAt(1, menuRow), 0);
  EXPECT_EQ(console.Screen().ForegroundAt(2, 24), 0);
  EXPECT_EQ(console.Screen().BackgroundAt(2, 24), 7);

  ASSERT_TRUE(console.Send("\x1b[20~"));  // F9 on an xterm
  const auto status = door.WaitExit();
  ASSERT_TRUE(status) << console.Screen().Text();
  EXPECT_TRUE(status->Exited(0)) << door.Stderr();
  EXPECT_TRUE(SameTermios(door.ConsoleTermios(), door.ConsoleTermiosAtStart()))
      << DescribeTermios(door.ConsoleTermios()) << "\n"
      << DescribeTermios(door.ConsoleTermiosAtStart());
}

TEST(LocalLogonAtAConsole, ASmallConsoleSaysSoAndTheDoorGoesOn) {
  DoorProcess door(TALLYPAY_BINARY);
  const std::string dropPath = door.Dir().Path().string();
  door.Dir().Write("door.cfg", "SF\r\n" + dropPath + "\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
  door.Dir().Write("SFDOORS.DAT", JoinCrLf(SfDoorsLines(SfDoorsFields{})));
  door.Dir().Write("TALLYPAY.DAT", ChargeConfigText(SampleItems()));
  Peer& console = door.UseConsolePty(24, 80);
  door.Start({"door.cfg", "/L"});

  const std::string notice = "Console 80x24: Tallypay needs 80x25 to show its whole screen";
  ASSERT_TRUE(console.WaitForRow(24, notice)) << console.Screen().Text() << door.Stderr();
  ASSERT_TRUE(console.WaitUntil([&] { return ScreenShows(console, "Please enter your name:"); }))
      << console.Screen().Text();
  ASSERT_TRUE(console.Send("JOHN Q DOE\r"));
  ASSERT_TRUE(console.WaitForRow(23, "Commands [")) << console.Screen().Text();
  EXPECT_EQ(console.Screen().Row(24), notice);

  // Made 80x25: the notice goes, both status rows show.
  door.ResizeConsole(25, 80);
  ASSERT_TRUE(console.WaitForRow(25, "Time Left : 60")) << console.Screen().Text();
  EXPECT_NE(console.Screen().Row(24).find(" JOHN Q DOE"), std::string::npos)
      << console.Screen().Text();
  EXPECT_FALSE(ScreenShows(console, "Tallypay needs")) << console.Screen().Text();

  ASSERT_TRUE(console.Send("q"));
  const auto status = door.WaitExit();
  ASSERT_TRUE(status) << console.Screen().Text();
  EXPECT_TRUE(status->Exited(1)) << door.Stderr();
}

}  // namespace
}  // namespace tallypay::testing
