// The real binary under DOOR32.SYS as Synchronet writes it for a socket door, in the node
// directory $SBBSNODE names: the caller on the descriptor of line 2, stdin the null device,
// TALLYPAY_LINK unset, no SFDOORS.DAT; the purchase reaches the host through the account command,
// which sees the purchase in its environment.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "orders/order_facts.h"
#include "support/door_fixture.h"
#include "support/pty_harness.h"
#include "support/purchase_scripts.h"

namespace tallypay::testing {
namespace {

constexpr int kSocketHandle = 5;

std::string Door32Socket(int handle) {
  return "2\n" + std::to_string(handle) +
         "\n115200\nSynchronet BBS for Linux  Version 3.20c\n42\nJOHN Q "
         "DOE\nJOHNNY\n10\n45\n1\n3\n";
}

// One configuration for every node: the node directory is Synchronet's $SBBSNODE.
void WriteDoor(DoorProcess& door, int handle) {
  door.Dir().Write("door.cfg", "DOOR32\r\n$SBBSNODE\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
  door.Dir().Write("node3/DOOR32.SYS", Door32Socket(handle));
  door.SetEnv("SBBSNODE", (door.Dir().Path() / "node3").string() + "/");
  door.Dir().Write("TALLYPAY.DAT", ChargeConfigText(SampleItems()));
}

TEST(Door32Socket, APurchaseOverTheHandedOverSocketReachesTheAccountCommand) {
  DoorProcess door(TALLYPAY_BINARY);
  WriteDoor(door, kSocketHandle);
  const auto upgrade = door.Dir().Write(
      "upgrade",
      "#!/bin/sh\nenv | grep '^TALLYPAY_[A-Z_]*=' | grep -v '^TALLYPAY_ACCOUNT=' | sort"
      " > \"$0.seen\"\n");
  ASSERT_EQ(::chmod(upgrade.c_str(), 0755), 0);
  door.SetEnv("TALLYPAY_ACCOUNT", "command:upgrade");
  Peer& caller = door.UseInheritedSocket(kSocketHandle);
  door.Start({"door.cfg"});

  ASSERT_TRUE(caller.WaitFor("\x1b[6n")) << caller.Received() << door.Stderr();
  ASSERT_TRUE(caller.Send("\x1b[1;1R"));
  ASSERT_TRUE(caller.WaitFor("Commands [")) << caller.Received();
  // Item C, by card, each key once the door asks for it.
  std::vector<TypedStep> steps = LinkCardPurchase().steps;
  steps.front().keys.front() = 'c';
  ASSERT_TRUE(caller.Type(steps));
  const auto status = door.WaitExit();
  ASSERT_TRUE(status) << caller.Received();
  EXPECT_TRUE(status->Exited(0)) << door.Stderr();

  const std::string order = door.Dir().Read("ORDERS.TXT");
  EXPECT_EQ(order.rfind("\"KESTREL-0042\",\"P\",\"2500\",\"4111111111111111\",", 0), 0u) << order;
  // Item C, bought by Synchronet's user 42 on node 3.
  // Its order number, new at every run, in its form.
  std::string seen = door.Dir().Read("upgrade.seen");
  const std::size_t id = seen.find("TALLYPAY_ORDER_ID=");
  ASSERT_NE(id, std::string::npos) << seen;
  const std::size_t value = id + std::string_view("TALLYPAY_ORDER_ID=").size();
  EXPECT_TRUE(IsOrderNumber(seen.substr(value, seen.find('\n', value) - value))) << seen;
  seen.erase(id, seen.find('\n', id) + 1 - id);
  EXPECT_EQ(seen,
            "TALLYPAY_DESCRIPTION=Gold Membership, One Year\n"
            "TALLYPAY_ITEM=C\n"
            "TALLYPAY_LEVEL=100\n"
            "TALLYPAY_MINUTES=60\n"
            "TALLYPAY_NODE=3\n"
            "TALLYPAY_PRICE=25.00\n"
            "TALLYPAY_USER_ALIAS=JOHNNY\n"
            "TALLYPAY_USER_NAME=JOHN Q DOE\n"
            "TALLYPAY_USER_NUMBER=42\n");
  EXPECT_FALSE(door.Dir().Has("node3/SFDOORS.DAT"));
  EXPECT_FALSE(door.Dir().Has("ERROR.LOG")) << door.Dir().Read("ERROR.LOG");
}

}  // namespace
}  // namespace tallypay::testing
