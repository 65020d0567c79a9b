// A local logon at a console pseudo-terminal: the name question, and the sysop's terminal
// settings given back exactly.
#include <gtest/gtest.h>

#include "support/door_fixture.h"
#include "support/pty_harness.h"

namespace tallypay::testing {
namespace {

TEST(LocalLogonAtAConsole, AsksForTheNameAndRestoresTheTerminal) {
  DoorProcess door(TALLYPAY_BINARY);
  door.Dir().Write("door.cfg", "SF\r\n" + door.Dir().Path().string() +
                                   "/\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
  door.Dir().Write("TALLYPAY.DAT", ChargeConfigText(SampleItems()));
  Peer& console = door.UseConsolePty();
  door.Start({"door.cfg", "/L"});
  ASSERT_TRUE(console.WaitFor("Please enter your name: ")) << console.Screen().Text();
  console.Send("JOHN Q DOE\r");
  const auto status = door.WaitExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->Exited(0));
  EXPECT_TRUE(SameTermios(door.ConsoleTermios(), door.ConsoleTermiosAtStart()))
      << DescribeTermios(door.ConsoleTermios()) << "\n"
      << DescribeTermios(door.ConsoleTermiosAtStart());
}

}  // namespace
}  // namespace tallypay::testing
