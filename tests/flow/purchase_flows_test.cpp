// Whole purchases from the main menu to the end of the door, one per payment method, checked in
// the files the door leaves: the order line, the rewritten SFDOORS.DAT and the CHARGE.LOG entry.
#include <gtest/gtest.h>

#include <cerrno>

#include "support/door_fixture.h"
#include "support/order_lines.h"

namespace tallypay::testing {
namespace {

const SfDoorsFields kRemoteCall{.baudRate = 9600, .comPort = 1};

// The address prompts every method asks, in order, as the caller types them.
const std::string kAddressKeys =
    "12 Main St.\rY"
    "fayetteville\rY"
    "ncY"
    "28311\rY"
    "usa\rY"
    "9105550147Y";

// The whole door on an ANSI terminal; the caller starts typing once the emulation is found.
DoorRun Purchase(DoorFixture& fixture, std::string_view keys) {
  fixture.link.answerAnsi = true;
  fixture.Caller(keys, 10);
  return fixture.Run();
}

std::string SfDoorsAfter(std::string_view level, std::string_view minutes) {
  std::vector<std::string> lines = SfDoorsLines(kRemoteCall);
  if (!level.empty()) lines[10] = level;
  if (!minutes.empty()) lines[15] = minutes;
  return JoinCrLf(lines);
}

std::string ChargeLog(std::string_view item, std::string_view price, std::string_view method,
                      std::string_view note = "") {
  std::string log = "User Name    : JOHN Q DOE\r\nPurchased    : " + std::string(item) +
                    "\r\nToday's Date : 12-22-2026\r\nAmount       : " + std::string(price) +
                    "\r\nMethod       : " + std::string(method) +
                    "\r\nOrder Number : 9ABCD-EFGHJ\r\n";
  if (!note.empty()) {
    log += "JOHN Q DOE left you this message:\r\n" + std::string(note) + "\r\n\r\n\r\n\r\n\r\n";
  }
  return log + "\r\n" + std::string(49, '=') + "\r\n  \r\n";
}

struct PurchaseCase {
  const char* name;
  std::string keys;
  std::string orderLine;
  std::string sfDoors;
  std::string chargeLog;
};

TEST(Purchases, EachMethodFromTheMainMenuToTheEnd) {
  const PurchaseCase cases[] = {
      {"item C by Visa, with a note",
       "cy1xv4111-1111-1111-1111\rY1229Yann lee\rY" + kAddressKeys + "s\ryFast service\r\r",
       OrderLineText({.sellerId = "KESTREL-0042",
                      .method = "P",
                      .price = "2500",
                      .cardNumber = "4111111111111111",
                      .dayPhone = "9105550147",
                      .cardExpiry = "12/29",
                      .cardHolder = "ANN LEE",
                      .street = "12 Main St.",
                      .city = "FAYETTEVILLE",
                      .state = "NC",
                      .zipCode = "28311",
                      .country = "USA",
                      .date = "12-22-2026",
                      .description = "Gold Membership, One Year"}),
       SfDoorsAfter("100", "60  "),
       ChargeLog("Gold Membership, One Year", "  25.00", "Credit Card", "Fast service")},
      {"item A by personal check on a joint account, driver's licence",
       "ay2\ryann\rYlee\rYbob\rYlee\rY987654\rY1001\rY123456780Y" + kAddressKeys +
           "dncYab-1234\rYs\r\rn",
       OrderLineText({.sellerId = "KESTREL-0042",
                      .method = "C",
                      .price = "1000",
                      .dayPhone = "9105550147",
                      .street = "12 Main St.",
                      .city = "FAYETTEVILLE",
                      .state = "NC",
                      .zipCode = "28311",
                      .country = "USA",
                      .date = "12-22-2026",
                      .firstName = "ANN",
                      .lastName = "LEE",
                      .secondFirstName = "BOB",
                      .secondLastName = "LEE",
                      .routingNumber = "123456780",
                      .checkNumber = "1001",
                      .accountNumber = "987654",
                      .driversLicence = "NCAB-1234",
                      .holderKind = "P",
                      .description = "Thirty Minutes More"}),
       SfDoorsAfter("20 ", "30  "),
       ChargeLog("Thirty Minutes More", "  10.00", "Checking Withdraw")},
      {"item B by company check, social security number",
       "by4\ryacme tools\rYann\rYlee\rY55\rY1002\rY444444400Y" + kAddressKeys + "s123456789Ys\r\rn",
       OrderLineText({.sellerId = "KESTREL-0042",
                      .method = "C",
                      .price = "1500",
                      .dayPhone = "9105550147",
                      .street = "12 Main St.",
                      .city = "FAYETTEVILLE",
                      .state = "NC",
                      .zipCode = "28311",
                      .country = "USA",
                      .date = "12-22-2026",
                      .companyName = "ACME TOOLS",
                      .firstName = "ANN",
                      .lastName = "LEE",
                      .routingNumber = "444444400",
                      .checkNumber = "1002",
                      .accountNumber = "55",
                      .socialSecurityNumber = "123-45-6789",
                      .holderKind = "B",
                      .description = "Member Access"}),
       SfDoorsAfter("50 ", ""), ChargeLog("Member Access", "  15.00", "Checking Withdraw")},
      {"item D by savings withdrawal, a short routing number",
       "dy3\ryann\rYlee\rY\rY\rY1234\rY12345678\rY" + kAddressKeys + "s987654321Ys\r\rn",
       OrderLineText({.sellerId = "KESTREL-0042",
                      .method = "S",
                      .price = "500",
                      .dayPhone = "9105550147",
                      .street = "12 Main St.",
                      .city = "FAYETTEVILLE",
                      .state = "NC",
                      .zipCode = "28311",
                      .country = "USA",
                      .date = "12-22-2026",
                      .firstName = "ANN",
                      .lastName = "LEE",
                      .routingNumber = "12345678",
                      .accountNumber = "1234",
                      .socialSecurityNumber = "987-65-4321",
                      .holderKind = "P",
                      .description = "Fifteen Minutes"}),
       SfDoorsAfter("", "15  "), ChargeLog("Fifteen Minutes", "   5.00", "Savings Withdraw")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.StandardFiles(kRemoteCall);
    const DoorRun run = Purchase(fixture, c.keys);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(fixture.waiter.scriptEnded) << ScreenText(run.screenAtEnd);
    EXPECT_EQ(fixture.dir.Read("ORDERS.TXT"), c.orderLine);
    EXPECT_EQ(fixture.dir.Read("SFDOORS.DAT"), c.sfDoors);
    EXPECT_EQ(fixture.dir.Read("CHARGE.LOG"), c.chargeLog);
  }
}

const std::string kVisaKeys = "cy1xv4111111111111111\rY1229Yann lee\rY" + kAddressKeys + "s\rn";

TEST(Purchases, AnExistingOrderFileIsAppendedTo) {
  DoorFixture fixture;
  fixture.StandardFiles(kRemoteCall);
  const std::string earlier = "\"an earlier order\"\r\n";
  fixture.dir.Write("ORDERS.TXT", earlier);
  const DoorRun run = Purchase(fixture, kVisaKeys);
  EXPECT_EQ(run.exitCode, 0);
  const std::string orders = fixture.dir.Read("ORDERS.TXT");
  EXPECT_EQ(orders.substr(0, earlier.size()), earlier);
  EXPECT_EQ(orders.find("\"KESTREL-0042\",\"P\",\"2500\",\"4111111111111111\","), earlier.size())
      << orders;
}

TEST(Purchases, AnOrderFileThatCannotBeWrittenChangesNothingElse) {
  DoorFixture fixture;
  fixture.StandardFiles(kRemoteCall);
  // The disk fills up while the caller types.
  fixture.files.FailOn(FakeFiles::Operation::write, fixture.dir.Path() / "ORDERS.TXT", ENOSPC);
  const std::string sfDoors = fixture.dir.Read("SFDOORS.DAT");
  const DoorRun run = Purchase(fixture, kVisaKeys);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.exitCode, 1);
  EXPECT_EQ(fixture.dir.Read("SFDOORS.DAT"), sfDoors);
  EXPECT_FALSE(fixture.dir.Has("CHARGE.LOG"));
}

// The order is written before the thank-you screen: a screen the door cannot read must not cost
// the log entry after it.
TEST(Purchases, AThankYouScreenThatCannotBeReadIsSkipped) {
  DoorFixture fixture;
  fixture.StandardFiles(kRemoteCall);
  fixture.files.MakeDirectory(fixture.dir.Path() / "THANKS_C.ANS");
  const DoorRun run = Purchase(fixture, kVisaKeys);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(fixture.dir.Has("ORDERS.TXT"));
  EXPECT_NE(fixture.dir.Read("CHARGE.LOG").find("JOHN Q DOE"), std::string::npos);
  EXPECT_TRUE(fixture.console.reports.empty());
}

}  // namespace
}  // namespace tallypay::testing

namespace tallypay::testing {
namespace {

// The caller is told the purchase's order number, the number the merchant and the sysop see.
TEST(Purchases, TheCallerIsToldTheOrderNumber) {
  DoorFixture fixture;
  fixture.StandardFiles(kRemoteCall);
  const DoorRun run = Purchase(fixture, kVisaKeys);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.callerBytes.find("Your order number is 9ABCD-EFGHJ"), std::string::npos);
  EXPECT_NE(fixture.dir.Read("CHARGE.LOG").find("Order Number : 9ABCD-EFGHJ\r\n"),
            std::string::npos);
}

TEST(Purchases, ACurrencyThatIsNoCodeEndsTheDoorBeforeTheCallerTypes) {
  DoorFixture fixture;
  fixture.StandardFiles(kRemoteCall);
  fixture.environment["TALLYPAY_CURRENCY"] = "dollars";
  const DoorRun run = Purchase(fixture, kVisaKeys);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(fixture.dir.Read("ERROR.LOG"),
            "10:00:00: TALLYPAY_CURRENCY: 'dollars' is no currency code (three capital letters, "
            "such as USD or EUR)!\r\n");
  EXPECT_FALSE(fixture.dir.Has("ORDERS.TXT"));
}

}  // namespace
}  // namespace tallypay::testing
