// Recording a purchase with no door at all: the order line, each account channel and the
// CHARGE.LOG entry, over the fake files, clock and commands.
#include "orders/record_purchase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "orders/account_update.h"
#include "orders/order_record.h"
#include "orders/purchase_log.h"
#include "support/door_fixture.h"
#include "support/fake_files.h"
#include "support/fakes.h"
#include "support/host_files.h"
#include "support/order_session.h"

namespace tallypay::testing {
namespace {

// A door directory on the fake files with SFDOORS.DAT of a caller at level 10 and nothing else.
struct Desk {
  Desk() { dir.Write("SFDOORS.DAT", JoinCrLf(SfDoorsLines({}))); }

  OrderDesk Make(OrderSettings settings = {}) {
    return OrderDesk{.files = files,
                     .clock = clock,
                     .commands = commands,
                     .random = random,
                     .doorDirectory = dir.Path(),
                     .settings = std::move(settings)};
  }
  [[nodiscard]] CallerInfo Caller() const {
    CallerInfo caller;
    caller.userName = "JOHN Q DOE";
    caller.securityLevel = 10;
    caller.dropPath = dir.Path().string() + "/";
    return caller;
  }
  [[nodiscard]] OrderBook Book(const OrderDesk& desk, BbsType type = BbsType::sf) {
    Result<HostAccount> account = PrepareAccountUpdate(desk, Caller(), type);
    EXPECT_TRUE(account.Ok()) << (account ? "" : account.Error());
    ChargeConfig config;
    config.orderFileName = "ORDERS.TXT";
    config.sellerId = "SELLER";
    return OrderBook{.chargeConfig = config, .orderKey = std::nullopt, .account = *account};
  }

  FakeFiles files;
  FakeDirectory dir{files, "/door"};
  FakeClock clock{LocalTime{2027, 1, 2, 13, 5, 9}};
  FakeCommandRunner commands;
  FakeRandom random;
};

Purchase CardPurchase() {
  PaymentRecord record = CardRecord();
  CleanCardNumber(record);
  return Purchase{.itemNumber = 3,
                  .letter = "C",
                  .item = {"  25.00", "60  ", "80 ", "Gold membership"},
                  .paymentRecord = record,
                  .processorReference = {},
                  .orderNumber = {}};
}

TEST(RecordPurchase, TheOrderLineThenEveryChannelThenTheLog) {
  Desk desk;
  const OrderDesk orders = desk.Make({.accountChannels = "sfdoors,moduser,command:up.sh",
                                      .writeModUser = false,
                                      .orderKeyPath = {}});
  const OrderBook book = desk.Book(orders);
  const Purchase purchase = CardPurchase();

  desk.commands.during = [&] {
    // The order is on disk before any channel runs.
    EXPECT_NE(desk.dir.Read("ORDERS.TXT").find("\"4111111111111111\""), std::string::npos);
  };
  const RecordedPurchase recorded = WriteOrderRecord(orders, book, purchase);
  // The purchase as it was, now with its order number.
  Purchase numbered = purchase;
  numbered.orderNumber = "9ABCD-EFGHJ";
  EXPECT_EQ(recorded.purchase, numbered);
  EXPECT_EQ(DateText(recorded.stamp), "1-2-2027");
  EXPECT_FALSE(recorded.orderFileReadableByOthers);
  EXPECT_EQ(desk.dir.Read("ORDERS.TXT"),
            BuildOrderLine(purchase, "SELLER", MakeClockStamp(desk.clock.Now())));

  UpdateCallerAccount(orders, book.account, recorded.purchase);
  const std::vector<std::string> sfDoors = ParseSfDoors(desk.dir.Read("SFDOORS.DAT")).lines;
  EXPECT_EQ(sfDoors[10], "80 ");
  EXPECT_EQ(sfDoors[15], "60  ");
  EXPECT_EQ(desk.dir.Read("MODUSER.DAT"), "\r\n80\r\n\r\n\r\n\r\n\r\n\r\n\r\n60\r\n");
  ASSERT_EQ(desk.commands.calls.size(), 1u);
  EXPECT_EQ(desk.commands.calls[0].program, desk.dir.Path() / "up.sh");

  PurchaseNote note;
  note.lines[0] = "THANKS";
  LogPurchase(orders, book, recorded, note);
  EXPECT_EQ(desk.dir.Read("CHARGE.LOG"),
            BuildChargeLogEntry(numbered, "JOHN Q DOE", recorded.stamp, note));
  EXPECT_FALSE(desk.dir.Has("ERROR.LOG"));
}

TEST(RecordPurchase, AFailingCommandIsLoggedAndTheOrderStands) {
  Desk desk;
  const OrderDesk orders = desk.Make(
      {.accountChannels = "command:up.sh,sfdoors", .writeModUser = false, .orderKeyPath = {}});
  const OrderBook book = desk.Book(orders);
  desk.commands.outcome = {CommandOutcome::Kind::exited, 3, 0};
  const RecordedPurchase recorded = WriteOrderRecord(orders, book, CardPurchase());
  UpdateCallerAccount(orders, book.account, recorded.purchase);
  EXPECT_EQ(desk.dir.Read("ERROR.LOG"),
            "13:05:09: ACCOUNT COMMAND up.sh ended with exit code 3; the order stands, the "
            "account was not upgraded by it!\r\n");
  // The channel after it still ran.
  EXPECT_EQ(ParseSfDoors(desk.dir.Read("SFDOORS.DAT")).lines[10], "80 ");
  EXPECT_TRUE(desk.dir.Has("ORDERS.TXT"));
}

// A host file that is not the one read at start-up any more, or one the door may not write over,
// is left as it stands with its ERROR.LOG line; the order and every other channel stand.
TEST(RecordPurchase, AHostFileSwappedSinceStartUpIsLeftAloneAndLogged) {
  const std::string victim = "ssh-ed25519 AAAA the door's user's key\n";
  constexpr std::uint32_t kStranger = 4242;
  const struct {
    const char* name;
    const char* file;  // the one left alone
    std::function<void(FakeFiles&)> swap;
    const char* why;
  } cases[] = {
      {"SFDOORS.DAT renamed over by another file", "SFDOORS.DAT",
       [](FakeFiles& f) {
         f.Write("/door/new", "1\r\nMALLORY\r\n");
         f.Rename("/door/new", "/door/SFDOORS.DAT");
       },
       "another file stands under its name than the one read"},
      {"SFDOORS.DAT swapped for a link of the door's user", "SFDOORS.DAT",
       [](FakeFiles& f) { f.MakeLink("/door/SFDOORS.DAT", "/home/authorized_keys"); },
       "another file stands under its name than the one read"},
      {"DOOR.SYS swapped for another user's link", "DOOR.SYS",
       [](FakeFiles& f) {
         f.MakeLink("/door/DOOR.SYS", "/home/authorized_keys");
         f.SetOwner("/door/DOOR.SYS", kStranger, kStranger);
       },
       "a symbolic link made by user 4242"},
      {"DOOR.SYS given a second name", "DOOR.SYS",
       [](FakeFiles& f) { f.MakeHardLink("/door/DOOR.SYS", "/home/copy"); }, "has 2 names"},
      {"a link planted as MODUSER.DAT", "MODUSER.DAT",
       [](FakeFiles& f) { f.MakeLink("/door/MODUSER.DAT", "/home/authorized_keys"); },
       "a symbolic link stands under its name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Desk desk;
    desk.files.Write("/home/authorized_keys", victim, 0600);
    desk.dir.Write("DOOR.SYS", SynchronetDoorSys({}));
    const OrderDesk orders = desk.Make({.accountChannels = "sfdoors,moduser,doorsys,command:up.sh",
                                        .writeModUser = false,
                                        .orderKeyPath = {}});
    const OrderBook book = desk.Book(orders, BbsType::gap);
    const std::string doorSysBefore = desk.dir.Read("DOOR.SYS");
    const RecordedPurchase recorded = WriteOrderRecord(orders, book, CardPurchase());
    c.swap(desk.files);
    const std::string leftBefore = desk.files.Read(desk.dir.Path() / c.file);
    UpdateCallerAccount(orders, book.account, recorded.purchase);

    EXPECT_EQ(desk.files.Read("/home/authorized_keys"), victim);
    EXPECT_EQ(desk.files.Read(desk.dir.Path() / c.file), leftBefore);
    const std::string log = desk.dir.Read("ERROR.LOG");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find(std::string("/door/") + c.file + " NOT WRITTEN: "), std::string::npos)
        << log;
    EXPECT_NE(log.find(c.why), std::string::npos) << log;
    // The order and the other channels stand.
    EXPECT_TRUE(desk.dir.Has("ORDERS.TXT"));
    EXPECT_EQ(desk.commands.calls.size(), 1u);
    if (std::string_view(c.file) != "SFDOORS.DAT") {
      EXPECT_EQ(ParseSfDoors(desk.dir.Read("SFDOORS.DAT")).lines[10], "80 ");
    }
    if (std::string_view(c.file) != "MODUSER.DAT") {
      EXPECT_EQ(desk.dir.Read("MODUSER.DAT"), "\r\n80\r\n\r\n\r\n\r\n\r\n\r\n\r\n60\r\n");
    }
    if (std::string_view(c.file) != "DOOR.SYS") {
      EXPECT_NE(desk.dir.Read("DOOR.SYS"), doorSysBefore);
    }
  }
}

TEST(PrepareAccountUpdate, WhatStartUpCannotDoWithoutIsTheLineForErrorLog) {
  const struct {
    const char* name;
    std::optional<std::string> setting;
    std::optional<BbsType> type;
    bool sfDoorsThere;
    std::string failure;
  } cases[] = {
      {"an unknown channel", "modusr", BbsType::sf, true,
       "TALLYPAY_ACCOUNT: unknown account channel 'modusr' (sfdoors, moduser, doorsys, "
       "command:PATH or none)!"},
      {"an SF host without SFDOORS.DAT", std::nullopt, BbsType::sf, false,
       "/door/SFDOORS.DAT NOT FOUND!"},
      {"doorsys under another type", "doorsys", BbsType::door32, true,
       "TALLYPAY_ACCOUNT: doorsys needs DOOR.SYS, the drop file of type code GAP!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Desk desk;
    if (!c.sfDoorsThere) desk.files.Remove(desk.dir.Path() / "SFDOORS.DAT");
    const OrderDesk orders =
        desk.Make({.accountChannels = c.setting, .writeModUser = false, .orderKeyPath = {}});
    const Result<HostAccount> account = PrepareAccountUpdate(orders, desk.Caller(), c.type);
    ASSERT_FALSE(account.Ok());
    EXPECT_EQ(account.Error(), c.failure);
  }
}

}  // namespace
}  // namespace tallypay::testing
