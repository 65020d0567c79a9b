// Orders sealed to the merchant's public key: the same purchase leaves one sealed record where it
// would leave the plain line, and a key that cannot be used ends the door before the caller types.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "orders/order_facts.h"
#include "orders/order_file.h"
#include "orders/sealed_record.h"
#include "orders_tool/order_keys.h"
#include "support/door_fixture.h"
#include "support/fake_files.h"
#include "support/purchase_scripts.h"

namespace tallypay::testing {
namespace {

OrderKeyPair Keys() {
  const std::optional<OrderKeyPair> keys = MakeOrderKeyPair();
  EXPECT_TRUE(keys);
  return keys.value_or(OrderKeyPair{});
}

TEST(SealedOrders, EachPurchaseLeavesOneRecordThatOpensToThePlainLine) {
  const OrderKeyPair keys = Keys();
  for (const PurchaseScript& purchase : PurchaseScripts()) {
    SCOPED_TRACE(purchase.name);
    DoorFixture plain;
    QueuePurchase(plain, purchase);
    ASSERT_EQ(plain.Run().exitCode, 0);

    DoorFixture sealed;
    QueuePurchase(sealed, purchase);
    sealed.dir.Write("merchant.pub", KeyFileText(keys.publicKey, kPublicKeyPrefix));
    sealed.environment["TALLYPAY_ORDER_KEY"] = "merchant.pub";
    ASSERT_EQ(sealed.Run().exitCode, 0);
    EXPECT_EQ(sealed.dir.Read("CHARGE.LOG"), plain.dir.Read("CHARGE.LOG"));
    EXPECT_EQ(sealed.dir.Read("SFDOORS.DAT"), plain.dir.Read("SFDOORS.DAT"));

    const std::string file = sealed.dir.Read("ORDERS.TXT");
    for (const std::string& secret : purchase.secrets) {
      EXPECT_EQ(file.find(secret), std::string::npos) << secret;
    }
    ASSERT_EQ(file.find('\n'), file.size() - 1) << file;
    const OrderRecord record = ReadOrderRecord(OrderFileLine{.number = 1, .bytes = file});
    ASSERT_EQ(record.kind, RecordKind::sealed) << record.fault;
    ASSERT_EQ(record.sealedVersion, 2);
    // The plain line itself, and beside it the order's facts.
    const std::string opened = OpenSealedBox(record.box, keys).value_or("");
    const std::string line = plain.dir.Read("ORDERS.TXT");
    EXPECT_TRUE(opened.starts_with(line)) << opened;
    const OrderRecord read = ReadOpenedRecord(opened, record.sealedVersion);
    ASSERT_EQ(read.kind, RecordKind::plain) << read.fault;
    ASSERT_TRUE(read.facts);
    const OrderFacts& facts = *read.facts;
    EXPECT_EQ(facts.orderId, "9ABCD-EFGHJ");
    EXPECT_EQ(facts.time, "2026-12-22T10:00:10+00:00");
    EXPECT_EQ(facts.node, "1");
    EXPECT_EQ(facts.userNumber, "42");
    EXPECT_EQ(facts.userName, "JOHN Q DOE");
    // The script's first key is the item's letter.
    EXPECT_EQ(facts.item, std::string(1, UpperCaseChar(purchase.keys.front())));
    EXPECT_EQ(facts.method, std::string(read.fields[order_field::kMethod - 1]));
    EXPECT_EQ(facts.amountCents, std::string(read.fields[order_field::kPrice - 1]));
    EXPECT_EQ(facts.currency, "USD");
    EXPECT_EQ(facts.reference, "");
  }
}

TEST(SealedOrders, AppendToAFileOfPlainLines) {
  const OrderKeyPair keys = Keys();
  DoorFixture fixture;
  QueuePurchase(fixture, PurchaseScripts()[0]);
  const std::string earlier = "\"from before the key\"\r\n";
  fixture.dir.Write("ORDERS.TXT", earlier);
  fixture.dir.Write("merchant.pub", KeyFileText(keys.publicKey, kPublicKeyPrefix));
  fixture.environment["TALLYPAY_ORDER_KEY"] = fixture.dir.Path().string() + "/merchant.pub";
  ASSERT_EQ(fixture.Run().exitCode, 0);
  const std::string file = fixture.dir.Read("ORDERS.TXT");
  ASSERT_TRUE(file.starts_with(earlier));
  EXPECT_TRUE(std::string_view(file).substr(earlier.size()).starts_with(kSealedFactsRecordPrefix));
}

TEST(SealedOrders, AKeyThatCannotSealIsLoggedBeforeTheCallerTypes) {
  const OrderKeyPair keys = Keys();
  const std::string publicText = KeyFileText(keys.publicKey, kPublicKeyPrefix);
  const struct {
    const char* name;
    std::function<void(FakeFiles&, const std::filesystem::path&)> layOut;
    const char* message;
  } cases[] = {
      {"missing", [](FakeFiles&, const std::filesystem::path&) {},
       "ORDER KEY merchant.pub CANNOT BE READ: No such file or directory!"},
      {"unreadable",
       [&](FakeFiles& files, const std::filesystem::path& key) {
         files.Write(key, publicText);
         files.FailOn(FakeFiles::Operation::open, key, EACCES);
       },
       "ORDER KEY merchant.pub CANNOT BE READ: Permission denied!"},
      {"a FIFO",
       [](FakeFiles& files, const std::filesystem::path& key) {
         files.MakeSpecial(key, FakeFiles::Kind::fifo);
       },
       "ORDER KEY merchant.pub IS NOT A REGULAR FILE!"},
      {"not a key",
       [](FakeFiles& files, const std::filesystem::path& key) {
         files.Write(key, "just some text\r\n");
       },
       "ORDER KEY merchant.pub IS NOT A PUBLIC ORDER KEY!"},
      {"a megabyte",
       [](FakeFiles& files, const std::filesystem::path& key) {
         files.Write(key, std::string(1 << 20, 'k'));
       },
       "ORDER KEY merchant.pub IS NOT A PUBLIC ORDER KEY!"},
      {"a damaged key",
       [&](FakeFiles& files, const std::filesystem::path& key) {
         files.Write(key, publicText.substr(0, 40) + "\n");
       },
       "ORDER KEY merchant.pub IS NOT A PUBLIC ORDER KEY!"},
      {"the secret key",
       [&](FakeFiles& files, const std::filesystem::path& key) {
         files.Write(key, KeyFileText(keys.secretKey, kSecretKeyPrefix));
       },
       "ORDER KEY merchant.pub IS THE SECRET KEY: GIVE THE DOOR THE PUBLIC ONE!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    QueuePurchase(fixture, PurchaseScripts()[0]);
    fixture.WriteChargeConfig(SampleItems(), "SHOW THE INTRO");
    c.layOut(fixture.files, fixture.dir.Path() / "merchant.pub");
    fixture.environment["TALLYPAY_ORDER_KEY"] = "merchant.pub";
    const DoorRun run = fixture.Run();
    EXPECT_EQ(run.exitCode, 0);
    // One line, after the time of day.
    const std::string log = fixture.dir.Read("ERROR.LOG");
    EXPECT_EQ(log.substr(std::min(log.size(), std::size_t{8})),
              std::string(": ") + c.message + "\r\n");
    EXPECT_EQ(run.callerBytes.find("PRESS"), std::string::npos) << "the intro was shown";
    EXPECT_FALSE(fixture.dir.Has("ORDERS.TXT"));
    EXPECT_FALSE(fixture.dir.Has("CHARGE.LOG"));
  }
}

}  // namespace
}  // namespace tallypay::testing
