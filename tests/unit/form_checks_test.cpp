// The form checks (card prefixes and filled fields, the bank drafts' filled fields) and the
// routing number's 3-7-1 check digit.
#include <gtest/gtest.h>

#include <functional>

#include "entry/payment_entries.h"
#include "support/order_session.h"

namespace tallypay::testing {
namespace {

struct CardCase {
  const char* name;
  std::string cardType;
  std::string cardNumber;
  std::function<void(PaymentRecord&)> change;  // may be empty
  std::string message;
};

TEST(CheckCardForm, PrefixRulesThenFilledFieldsLastMessageWins) {
  const char* kInvalid = "INVALID CARD NUMBER";
  const CardCase cases[] = {
      {"amex starts with 3", "American Express Card", "3782-8224", {}, ""},
      {"amex with 4", "American Express Card", "4782", {}, kInvalid},
      {"visa starts with 4", "Visa Card", "4111-1111", {}, ""},
      {"visa with 5", "Visa Card", "5111", {}, kInvalid},
      {"visa with its first 4 second", "Visa Card", "14", {}, kInvalid},
      {"visa after a leading hyphen", "Visa Card", "-4111", {}, kInvalid},
      {"visa without a 4", "Visa Card", "1234", {}, kInvalid},
      {"master starts with 5", "Master Card", "5500", {}, ""},
      {"master with 4", "Master Card", "4500", {}, kInvalid},
      {"jcb starts with 35", "Japanese Credit Bank", "3528-0000", {}, ""},
      {"jcb 3 then another digit", "Japanese Credit Bank", "3312", {}, kInvalid},
      {"jcb 3 3 5", "Japanese Credit Bank", "3352", {}, kInvalid},
      {"jcb 5 3", "Japanese Credit Bank", "5352", {}, kInvalid},
      {"jcb with a hyphen between 3 and 5", "Japanese Credit Bank", "3-52", {}, kInvalid},
      {"no card type, no prefix rule", "", "9999", {}, ""},
      {"bad prefix then empty expiry", "Visa Card", "5111",
       [](PaymentRecord& r) { r.cardExpiry = ""; }, "INVALID EXPIRATION DATE OF CARD"},
      {"bad prefix then empty phone", "Visa Card", "5111",
       [](PaymentRecord& r) { r.dayPhone = ""; }, "INVALID DAY TIME PHONE NUMBER"},
      {"city and zip empty", "Visa Card", "4111",
       [](PaymentRecord& r) {
         r.city = "";
         r.zipCode = "";
       },
       "INVALID ZIP CODE"},
      {"street, state", "Visa Card", "4111",
       [](PaymentRecord& r) {
         r.street = "";
         r.state = "";
       },
       "INVALID STATE"},
      {"holder and country are not checked", "Visa Card", "4111",
       [](PaymentRecord& r) {
         r.cardHolder = "";
         r.country = "";
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session session;
    session.paymentRecord = CardRecord();
    session.paymentRecord.cardType = c.cardType;
    session.paymentRecord.cardNumber = c.cardNumber;
    if (c.change) c.change(session.paymentRecord);
    session.formError = "STALE";
    CheckCardForm(session);
    EXPECT_EQ(session.formError, c.message);
  }
}

TEST(CheckRoutingNumber, WeightsThreeSevenOneWithMissingPositionsZero) {
  const std::pair<const char*, char> cases[] = {
      {"123456789", 'N'},   // sum 159
      {"123456780", 'Y'},   // 150
      {"444444400", 'Y'},   // 100
      {"888888800", 'Y'},   // 200
      {"000000000", 'Y'},   // 0
      {"", 'Y'},            // nothing counts as zeros
      {"12345678", 'Y'},    // padded: 150
      {"4444", 'N'},        // padded: 56
      {"1234567809", 'Y'},  // the tenth digit is not looked at
      {"1234567891", 'N'},
  };
  for (const auto& [number, result] : cases) {
    SCOPED_TRACE(number);
    EXPECT_EQ(CheckRoutingNumber(number), result);
  }
}

struct DraftCase {
  const char* name;
  std::function<void(PaymentRecord&)> change;
  std::string personalMessage;
  std::string draftMessage;
};

TEST(BankDraftChecks, PersonalCheckAlsoTestsTheCheckNumberLastMessageWins) {
  const DraftCase cases[] = {
      {"complete", [](PaymentRecord&) {}, "", ""},
      {"check number", [](PaymentRecord& r) { r.checkNumber = ""; }, "INVALID CHECK NUMBER", ""},
      {"check number then zip comes earlier",
       [](PaymentRecord& r) {
         r.checkNumber = "";
         r.zipCode = "";
       },
       "INVALID CHECK NUMBER", "INVALID ZIP CODE"},
      {"city and routing number",
       [](PaymentRecord& r) {
         r.city = "";
         r.routingNumber = "";
       },
       "INVALID ROUTING NUMBER", "INVALID ROUTING NUMBER"},
      {"first name alone", [](PaymentRecord& r) { r.firstName = ""; },
       "INVALID PRIMARY NAME ON CHECK", "INVALID PRIMARY NAME ON CHECK"},
      {"last name and phone",
       [](PaymentRecord& r) {
         r.lastName = "";
         r.dayPhone = "";
       },
       "INVALID PRIMARY NAME ON CHECK", "INVALID PRIMARY NAME ON CHECK"},
      {"phone and street",
       [](PaymentRecord& r) {
         r.dayPhone = "";
         r.street = "";
       },
       "INVALID ADDRESS", "INVALID ADDRESS"},
      {"state", [](PaymentRecord& r) { r.state = ""; }, "INVALID STATE", "INVALID STATE"},
      {"fields no test looks at",
       [](PaymentRecord& r) {
         r.companyName = "";
         r.accountNumber = "";
         r.country = "";
         r.secondFirstName = "";
         r.secondLastName = "";
         r.idKind = "";
         r.idNumber = "";
       },
       "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session session;
    session.paymentRecord = CheckRecord();
    c.change(session.paymentRecord);
    session.formError = "STALE";
    CheckPersonalCheckForm(session);
    EXPECT_EQ(session.formError, c.personalMessage);
    session.formError = "STALE";
    CheckDraftForm(session);
    EXPECT_EQ(session.formError, c.draftMessage);
  }
}

}  // namespace
}  // namespace tallypay::testing
