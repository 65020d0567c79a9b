#include "support/sf_call.h"

#include <gtest/gtest.h>

namespace tallypay::testing {

void WriteSfCall(DoorProcess& door, const SfDoorsFields& fields) {
  door.Dir().Write("door.cfg", "SF\r\n" + door.Dir().Path().string() +
                                   "/\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
  door.Dir().Write("SFDOORS.DAT", JoinCrLf(SfDoorsLines(fields)));
  door.Dir().Write("TALLYPAY.DAT", ChargeConfigText(SampleItems()));
}

void PurchaseInDirectory(const std::string& binary, const TempDir& shared,
                         const PurchaseScript& script, const std::string& key) {
  DoorProcess door(binary);
  door.SetWorkingDirectory(shared.Path());
  door.Dir().Write("door.cfg", "SF\r\n" + door.Dir().Path().string() +
                                   "/\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
  door.Dir().Write("SFDOORS.DAT", JoinCrLf(SfDoorsLines(kRemoteCallFields)));
  door.SetEnv("TALLYPAY_CONSOLE", "none");
  if (!key.empty()) door.SetEnv("TALLYPAY_ORDER_KEY", key);
  Peer& caller = door.UsePtyLink();
  door.Start({(door.Dir().Path() / "door.cfg").string()});
  ASSERT_TRUE(caller.WaitFor("\x1b[6n")) << door.Stderr();
  ASSERT_TRUE(caller.Send("\x1b[1;1R"));
  ASSERT_TRUE(caller.WaitFor("Commands [")) << caller.Received();
  ASSERT_TRUE(caller.Type(script.steps));
  // Read what the door shows meanwhile, or a full terminal would hold it up.
  ASSERT_TRUE(caller.WaitFor("a short note?")) << caller.Received();
  const auto status = door.WaitExit();
  ASSERT_TRUE(status) << caller.Received();
  EXPECT_TRUE(status->Exited(0)) << door.Stderr();
}

}  // namespace tallypay::testing
