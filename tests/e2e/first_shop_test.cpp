// A sysop's first shop on the real binaries, in the order a newcomer sets one up: an empty door
// directory, TALLYPAY.DAT with three items, DOOR32.SYS as a socket host writes it, the merchant's
// key pair, tallypay --make-screens, tallypay --check with nothing to report, and a caller's card
// purchase whose menu shows the three prices and whose notice names the merchant, as the caller's
// terminal draws them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/door_fixture.h"
#include "support/program_run.h"
#include "support/pty_harness.h"
#include "support/purchase_scripts.h"
#include "support/temp_dir.h"

namespace tallypay::testing {
namespace {

constexpr int kSocketHandle = 5;

TEST(FirstShop, FromAnEmptyDirectoryToAPurchase) {
  DoorProcess door(TALLYPAY_BINARY);
  const TempDir& dir = door.Dir();
  ASSERT_TRUE(dir.Names().empty());
  const TempDir merchantsOwn;  // the secret key stays out of the door's directory

  dir.Write("TALLYPAY.DAT", ChargeConfigText({{"   5.00", "30", "0", "Half an Hour More"},
                                              {"  15.00", "0", "50", "Member Access"},
                                              {"  40.00", "120", "80", "Supporter, Two Hours"}}));
  dir.Write("door.cfg", "DOOR32\r\n.\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
  dir.Write("DOOR32.SYS", "2\n" + std::to_string(kSocketHandle) +
                              "\n115200\nA DOOR32 host\n42\nJOHN Q DOE\nJOHNNY\n10\n45\n1\n1\n");
  const auto upgrade = dir.Write("upgrade", "#!/bin/sh\necho \"$TALLYPAY_ITEM\" > upgrade.seen\n");
  ASSERT_EQ(::chmod(upgrade.c_str(), 0755), 0);
  const std::string secret = (merchantsOwn.Path() / "merchant.key").string();
  const ProgramRun keys =
      RunProgram(TALLYPAY_ORDERS_TOOL, {"keygen", "merchant.pub", secret}, dir.Path());
  ASSERT_EQ(keys.code, 0) << keys.err;
  const std::vector<std::string> settings = {"TALLYPAY_ACCOUNT=command:upgrade",
                                             "TALLYPAY_ORDER_KEY=merchant.pub"};

  const ProgramRun made =
      RunProgram(TALLYPAY_BINARY,
                 {"--make-screens", "--name", "Harbor Lights Trading Co.", "--address",
                  "7 Quay Street, Harbor Lights, ME 04000", "--phone", "(555) 010-0199",
                  "--statement", "HARBOR LIGHTS TRADING"},
                 dir.Path(), settings);
  ASSERT_EQ(made.code, 0) << made.err;
  EXPECT_NE(made.out.find("36 screen files written, 0 kept, for Harbor Lights Trading Co.\n"),
            std::string::npos)
      << made.out;
  EXPECT_TRUE(dir.Has("MAIN.ANS"));
  EXPECT_TRUE(dir.Has("CARDNOTE.RIP"));
  EXPECT_TRUE(dir.Has("THANKS_C.ASC"));

  const ProgramRun check =
      RunProgram(TALLYPAY_BINARY, {"--check", "door.cfg"}, dir.Path(), settings);
  EXPECT_EQ(check.code, 0) << check.out << check.err;
  EXPECT_TRUE(check.out.ends_with("\n0 errors, 0 warnings\n")) << check.out;
  EXPECT_EQ(check.out.find(": warning: "), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("[C] 40.00 "), std::string::npos) << check.out;

  for (const std::string& setting : settings) {
    const std::size_t equals = setting.find('=');
    door.SetEnv(setting.substr(0, equals), setting.substr(equals + 1));
  }
  Peer& caller = door.UseInheritedSocket(kSocketHandle);
  caller.AnswerAsTerminal(VtermScreen::Charset::cp437);
  door.Start({"door.cfg"});

  ASSERT_TRUE(caller.WaitFor("Commands [")) << caller.Received() << door.Stderr();
  const VtermScreen& screen = caller.Screen();
  for (const char* item : {"[A]  $   5.00  Half an Hour More", "[B]  $  15.00  Member Access",
                           "[C]  $  40.00  Supporter, Two Hours"}) {
    EXPECT_NE(screen.FindRow(item), 0) << item << "\n" << screen.Text();
  }
  EXPECT_NE(screen.FindRow("H A R B O R   L I G H T S"), 0) << screen.Text();

  ASSERT_TRUE(caller.Send("cy1"));
  ASSERT_TRUE(caller.WaitFor("PRESS ANY KEY TO CONTINUE")) << caller.Received();
  const int processed = screen.FindRow("processed by:");
  EXPECT_NE(processed, 0) << screen.Text();
  EXPECT_TRUE(screen.Row(processed + 1).starts_with(" ║      Harbor Lights Trading Co.   "))
      << screen.Text();
  EXPECT_NE(screen.FindRow("HARBOR LIGHTS TRADING"), 0) << screen.Text();
  EXPECT_NE(screen.FindRow("(555) 010-0199"), 0) << screen.Text();
  EXPECT_EQ(screen.Text().find("KESTREL"), std::string::npos) << screen.Text();

  // The rest of a card purchase: the key past the notice, the card and the address, save.
  std::vector<TypedStep> steps = LinkCardPurchase().steps;
  ASSERT_TRUE(steps.front().keys.starts_with("ay1"));
  steps.front().keys.erase(0, 3);
  ASSERT_TRUE(caller.Type(steps));
  const auto status = door.WaitExit();
  ASSERT_TRUE(status) << caller.Received();
  EXPECT_TRUE(status->Exited(0)) << door.Stderr();

  caller.Drain();
  EXPECT_NE(caller.Received().find("Thank you for buying Supporter, Two Hours!"),
            std::string::npos);
  EXPECT_EQ(dir.Read("upgrade.seen"), "C\n");
  const ProgramRun opened =
      RunProgram(TALLYPAY_ORDERS_TOOL, {"open", "--key", secret, "ORDERS.TXT"}, dir.Path());
  EXPECT_EQ(opened.code, 0) << opened.err;
  EXPECT_NE(opened.out.find("\"P\",\"4000\",\"4111111111111111\","), std::string::npos)
      << opened.out;
  EXPECT_FALSE(dir.Has("ERROR.LOG")) << dir.Read("ERROR.LOG");
}

}  // namespace
}  // namespace tallypay::testing
