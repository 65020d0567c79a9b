#include "orders/order_record.h"

#include <gtest/gtest.h>

#include <string>

namespace tallypay {
namespace {

// Item 2 is bought on 4 July 1997. The configuration texts hold a comma and a quote of their own.
class OrderLineTest : public ::testing::Test {
 protected:
  OrderLineTest() {
    session.chargeConfig.sellerId = "KESTREL, \"THE\" BBS";
    session.itemTable.Item(1) = {"  99.00", "10  ", "20 ", "Bronze"};
    session.itemTable.Item(2) = {" $25.00", "30  ", "100", "Gold \"plus\", a year"};
    session.itemTable.count = 2;
    session.selectedItem = 2;
    stamp =
        MakeClockStamp({.year = 1997, .month = 7, .day = 4, .hour = 9, .minute = 5, .second = 3});
  }

  Session session;
  ClockStamp stamp;
};

TEST_F(OrderLineTest, CardOrder) {
  PaymentRecord& r = session.paymentRecord;
  r.methodCode = "P";
  r.cardType = "VISA";
  r.cardNumber = "4111-1111 1111_1111";
  r.dayPhone = "555-123 4567";
  r.cardExpiry = "12/99";
  r.cardHolder = "JOHN DOE";
  r.street = "1 MAIN ST";
  r.city = "SPRINGFIELD";
  r.state = "IL";
  r.zipCode = "62701";
  r.country = "USA";
  CleanCardNumber(r);

  EXPECT_EQ(BuildOrderLine(SelectedPurchase(session), session.chargeConfig.sellerId, stamp),
            "\"KESTREL, \"THE\" BBS\",\"P\",\"2500\",\"4111111111111111\",\"5551234567\","
            "\"12/99\",\"JOHN DOE\",\"1 MAIN ST\",\"SPRINGFIELD\",\"IL\",\"62701\",\"USA\","
            "\"7-4-1997\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
            "\"Gold \"plus\", a year\"\r\n");
  EXPECT_EQ(r.dayPhone.View(), "555-123 4567") << "the phone is cleaned in the line only";
}

struct DraftCase {
  const char* name;
  void (*fill)(PaymentRecord&);
  std::string_view line;
};

TEST_F(OrderLineTest, BankDrafts) {
  const DraftCase cases[] = {
      {"personal check with a licence",
       [](PaymentRecord& r) {
         r.methodCode = "C";
         r.dayPhone = "555 123-4567";
         r.street = "1 MAIN ST";
         r.city = "SPRINGFIELD";
         r.state = "IL";
         r.zipCode = "62701";
         r.country = "USA";
         r.firstName = "JOHN";
         r.lastName = "DOE";
         r.routingNumber = "011000015";
         r.checkNumber = "1001";
         r.accountNumber = "12345678";
         r.idKind = "D";
         r.idNumber = "IL D123-4567";
         r.holderKind = "P";
       },
       "\"KESTREL, \"THE\" BBS\",\"C\",\"2500\",\"\",\"5551234567\",\"\",\"\",\"1 MAIN ST\","
       "\"SPRINGFIELD\",\"IL\",\"62701\",\"USA\",\"7-4-1997\",\"\",\"JOHN\",\"DOE\",\"\",\"\","
       "\"011000015\",\"1001\",\"12345678\",\"IL D123-4567\",\"\",\"P\","
       "\"Gold \"plus\", a year\"\r\n"},
      {"company check with a social security number",
       [](PaymentRecord& r) {
         r.methodCode = "C";
         r.companyName = "ACME, INC.";
         r.firstName = "JANE";
         r.lastName = "ROE";
         r.secondFirstName = "JIM";
         r.secondLastName = "ROE";
         r.routingNumber = "011000015";
         r.checkNumber = "77";
         r.accountNumber = "999";
         r.idKind = "S";
         r.idNumber = "123-45-6789";
         r.holderKind = "B";
       },
       "\"KESTREL, \"THE\" BBS\",\"C\",\"2500\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
       "\"7-4-1997\",\"ACME, INC.\",\"JANE\",\"ROE\",\"JIM\",\"ROE\",\"011000015\",\"77\","
       "\"999\",\"\",\"123-45-6789\",\"B\",\"Gold \"plus\", a year\"\r\n"},
      {"caller's quotes and control bytes cannot forge fields or records",
       [](PaymentRecord& r) {
         r.methodCode = "S";
         r.street = "12 \"OAK\", APT 4\r\n\"X\",\"Y";
         r.city = "A\tB\x1b[2J\x7f";
         r.idKind = "S";
         r.idNumber = "1\n2";
         r.holderKind = "P";
       },
       "\"KESTREL, \"THE\" BBS\",\"S\",\"2500\",\"\",\"\",\"\",\"\",\"12 'OAK', APT 4  'X','Y\","
       "\"A B [2J \",\"\",\"\",\"\",\"7-4-1997\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
       "\"1 2\",\"P\",\"Gold \"plus\", a year\"\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    session.paymentRecord = {};
    c.fill(session.paymentRecord);
    EXPECT_EQ(BuildOrderLine(SelectedPurchase(session), session.chargeConfig.sellerId, stamp),
              c.line);
  }
}

TEST(CleanCardNumber, LeavesDigits) {
  const struct {
    std::string_view typed, cleaned;
  } cases[] = {
      {"4111-1111-1111-1111", "4111111111111111"},
      {"4111 1111\\1111/1111_", "4111111111111111"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    PaymentRecord record;
    record.cardNumber = c.typed;
    CleanCardNumber(record);
    EXPECT_EQ(record.cardNumber.View(), c.cleaned);
  }
}

TEST(ClockStamp, Texts) {
  const struct {
    LocalTime now;
    std::string_view time, date;
  } cases[] = {
      {{.year = 1997, .month = 7, .day = 4, .hour = 9, .minute = 5, .second = 3},
       "09:05:03",
       "7-4-1997"},
      {{.year = 2024, .month = 12, .day = 31, .hour = 23, .minute = 59, .second = 0},
       "23:59:00",
       "12-31-2024"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    const ClockStamp stamp = MakeClockStamp(c.now);
    EXPECT_EQ(stamp.timeText, c.time);
    EXPECT_EQ(DateText(stamp), c.date);
  }
}

}  // namespace
}  // namespace tallypay
