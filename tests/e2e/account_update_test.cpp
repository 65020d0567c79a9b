// The account upgrade of the real binary after a purchase: SFDOORS.DAT always, and MODUSER.DAT
// beside it only when the installation sets TALLYPAY_MODUSER=1.
#include <gtest/gtest.h>

#include "doorkit/host_text.h"
#include "support/door_fixture.h"
#include "support/pty_harness.h"
#include "support/purchase_scripts.h"
#include "support/sf_call.h"

namespace tallypay::testing {
namespace {

TEST(AccountUpdate, ModUserDatOnlyWhenTheInstallationAsksForIt) {
  for (const char* setting : {"", "0", "1"}) {
    SCOPED_TRACE(::testing::Message() << "TALLYPAY_MODUSER=" << setting);
    DoorProcess door(TALLYPAY_BINARY);
    WriteSfCall(door);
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
    ASSERT_TRUE(console.Type(PurchaseScripts()[0].steps, Peer::BoxSeen::onScreen))
        << console.Screen().Text();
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

}  // namespace
}  // namespace tallypay::testing
