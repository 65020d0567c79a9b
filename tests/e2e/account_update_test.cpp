// The account upgrade of the real binary after a purchase: SFDOORS.DAT under type SF (through a
// symbolic link, the file it points to), and MODUSER.DAT beside it only when the installation
// asks for it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "doorkit/host_text.h"
#include "support/door_fixture.h"
#include "support/pty_harness.h"
#include "support/purchase_scripts.h"

namespace tallypay::testing {
namespace {

TEST(AccountUpdate, ModUserDatOnlyWhenTheInstallationAsksForIt) {
  for (const char* setting : {"", "0", "1"}) {
    SCOPED_TRACE(::testing::Message() << "TALLYPAY_MODUSER=" << setting);
    DoorProcess door(TALLYPAY_BINARY);
    door.Dir().Write("door.cfg", "SF\r\n" + door.Dir().Path().string() +
                                     "/\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
    door.Dir().Write("SFDOORS.DAT", JoinCrLf(SfDoorsLines(SfDoorsFields{})));
    door.Dir().Write("TALLYPAY.DAT", ChargeConfigText(SampleItems()));
    door.SetEnv("TALLYPAY_MODUSER", setting);
    // A local logon: the purchase is typed at the console.
    Peer& console = door.UseConsolePty();
    door.Start({"door.cfg", "/L"});
    ASSERT_TRUE(console.WaitUntil([&] {
      return console.Screen().Text().find("Please enter your name:") != std::string::npos;
    })) << console.Screen().Text()
        << door.Stderr();
    ASSERT_TRUE(console.Send("JOHN Q DOE\r"));
    ASSERT_TRUE(console.WaitForRow(23, "Commands [")) << console.Screen().Text();
    ASSERT_TRUE(console.Send(PurchaseScripts()[0].keys));
    const auto status = door.WaitExit();
    ASSERT_TRUE(status) << console.Screen().Text();
    EXPECT_TRUE(status->Exited(0)) << status->code << " " << door.Stderr();
    ASSERT_TRUE(door.Dir().Has("ORDERS.TXT"));
    EXPECT_EQ(SplitHostLines(door.Dir().Read("SFDOORS.DAT"))[10], "100");
    if (std::string_view(setting) == "1") {
      // Item C: level 100, 60 minutes.
      EXPECT_EQ(door.Dir().Read("MODUSER.DAT"), "\r\n100\r\n\r\n\r\n\r\n\r\n\r\n\r\n60\r\n");
    } else {
      EXPECT_FALSE(door.Dir().Has("MODUSER.DAT"));
    }
  }
}

// A node directory whose SFDOORS.DAT is a link to the host's real file elsewhere.
TEST(AccountUpdate, ASymlinkedSfDoorsHasTheFileItPointsToUpgraded) {
  DoorProcess door(TALLYPAY_BINARY);
  const std::filesystem::path node = door.Dir().Path() / "node1";
  std::filesystem::create_directories(node);
  std::filesystem::create_directories(door.Dir().Path() / "users");
  door.Dir().Write("door.cfg",
                   "SF\r\n" + node.string() + "\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
  door.Dir().Write("users/SFDOORS.DAT",
                   JoinCrLf(SfDoorsLines(SfDoorsFields{.baudRate = 9600, .comPort = 1})));
  ASSERT_EQ(::symlink("../users/SFDOORS.DAT", (node / "SFDOORS.DAT").c_str()), 0);
  door.Dir().Write("TALLYPAY.DAT", ChargeConfigText(SampleItems()));
  Peer& caller = door.UseStdioSocketLink();
  door.Start({"door.cfg"});
  ASSERT_TRUE(caller.WaitFor("\x1b[6n")) << caller.Received() << door.Stderr();
  ASSERT_TRUE(caller.Send("\x1b[1;1R"));
  ASSERT_TRUE(caller.WaitFor("Commands [")) << caller.Received();
  ASSERT_TRUE(caller.Send(PurchaseScripts()[0].keys));
  const auto status = door.WaitExit();
  ASSERT_TRUE(status) << caller.Received();
  EXPECT_TRUE(status->Exited(0)) << door.Stderr();
  ASSERT_TRUE(door.Dir().Has("ORDERS.TXT"));
  // Item C: level 100, 60 minutes, in the real file; the link is still a link.
  const std::vector<std::string> lines = SplitHostLines(door.Dir().Read("users/SFDOORS.DAT"));
  ASSERT_GE(lines.size(), 16u);
  EXPECT_EQ(lines[10], "100");
  EXPECT_EQ(lines[15], "60  ");
  EXPECT_TRUE(std::filesystem::is_symlink(node / "SFDOORS.DAT"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(node),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace tallypay::testing
