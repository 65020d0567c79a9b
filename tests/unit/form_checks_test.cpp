// The form checks (card numbers, expiry and filled fields, the bank drafts' filled fields) and
// the routing number's 3-7-1 check digit.
#include <gtest/gtest.h>

#include <functional>

#include "entry/bank_draft_forms.h"
#include "entry/card_checks.h"
#include "entry/card_form.h"
#include "entry/routing_entry.h"
#include "support/order_session.h"

namespace tallypay::testing {
namespace {

// A day the card tables are checked on.
constexpr LocalTime kToday{.year = 2027, .month = 1, .day = 2};

TEST(CardNumberFits, IssuersTestNumbersPassAndOneDigitChangedFails) {
  const struct {
    const char* cardType;
    const char* number;
  } published[] = {
      {"Visa Card", "4111111111111111"},
      {"Visa Card", "4012888888881881"},
      {"Visa Card", "4222222222222"},        // 13 digits
      {"Visa Card", "4111111111111111110"},  // 19 digits
      {"Master Card", "5555555555554444"},
      {"Master Card", "5105105105105100"},
      {"Master Card", "2223003122003222"},  // the 2-series since 2017
      {"Master Card", "2221000000000009"},
      {"Master Card", "2720999999999996"},
      {"American Express Card", "378282246310005"},
      {"American Express Card", "371449635398431"},
      {"American Express Card", "340000000000009"},
      {"Japanese Credit Bank", "3530111333300000"},
      {"Japanese Credit Bank", "3566002020360505"},
      {"Japanese Credit Bank", "3566002020360505005"},  // 19 digits
  };
  for (const auto& card : published) {
    SCOPED_TRACE(card.number);
    EXPECT_TRUE(CardNumberFits(card.cardType, card.number));
    // Any one digit changed breaks the check digit.
    const std::string number = card.number;
    for (std::size_t at = 0; at < number.size(); ++at) {
      std::string changed = number;
      changed[at] = static_cast<char>('0' + (changed[at] - '0' + 1) % 10);
      EXPECT_FALSE(CardNumberFits(card.cardType, changed)) << changed;
    }
  }
}

TEST(CardNumberFits, RangesLengthsAndWhatMayBeTyped) {
  const struct {
    const char* name;
    const char* cardType;
    const char* number;
    bool fits;
  } cases[] = {
      {"hyphens as typed", "Visa Card", "4111-1111-1111-1111", true},
      {"blanks as typed", "Master Card", "5555 5555 5555 4444", true},
      {"the separators the order line drops", "Visa Card", "4111/1111\\1111_1111", true},
      {"a letter", "Visa Card", "4111-1111-1111-111O", false},
      {"check digit off", "Visa Card", "4111-1111-1111-1112", false},
      {"empty", "Visa Card", "", false},
      {"a Visa number of 15 digits", "Visa Card", "411111111111116", false},
      {"a Visa number as Master Card", "Master Card", "4111111111111111", false},
      {"Master Card 2220 is no issuer's", "Master Card", "2220999999999991", false},
      {"Master Card 2721 is no issuer's", "Master Card", "2721000000000004", false},
      {"Master Card 56 is no issuer's", "Master Card", "5610591081018250", false},
      {"American Express 35", "American Express Card", "350000000000006", false},
      {"American Express of 16 digits", "American Express Card", "3782822463100052", false},
      {"JCB 3527 is below its range", "Japanese Credit Bank", "3527000000000008", false},
      {"JCB 3590 is above its range", "Japanese Credit Bank", "3590000000000000", false},
      {"no card type chosen", "", "4111111111111111", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CardNumberFits(c.cardType, c.number), c.fits);
  }
}

TEST(CardExpiryValid, AMonthStillToComeAndNotTooFar) {
  const struct {
    const char* expiry;
    bool valid;
  } cases[] = {
      {"01/27", true},  {"1/27", false},   {"12/26", false},   {"13/99", false},
      {"05/20", false}, {"00/28", false},  {"12/46", true},    {"01/47", true},
      {"02/47", false}, {"06/2030", true}, {"06/2060", false}, {"0627", false},
      {"06/2", false},  {"06/202", false}, {"ab/cd", false},   {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expiry);
    EXPECT_EQ(CardExpiryValid(c.expiry, kToday), c.valid);
  }
}

struct CardCase {
  const char* name;
  std::function<void(PaymentRecord&)> change;
  std::string message;
};

TEST(CheckCardForm, NumberAndExpiryThenFilledFieldsLastMessageWins) {
  const char* kInvalid = "INVALID CARD NUMBER";
  const CardCase cases[] = {
      {"a sound card", {}, ""},
      {"a number that fails", [](PaymentRecord& r) { r.cardNumber = "4111-1111-1111-1112"; },
       kInvalid},
      {"a card that has expired", [](PaymentRecord& r) { r.cardExpiry = "12/26"; },
       "INVALID EXPIRATION DATE OF CARD"},
      {"bad number then empty expiry",
       [](PaymentRecord& r) {
         r.cardNumber = "5111";
         r.cardExpiry = "";
       },
       "INVALID EXPIRATION DATE OF CARD"},
      {"bad number then empty phone",
       [](PaymentRecord& r) {
         r.cardNumber = "5111";
         r.dayPhone = "";
       },
       "INVALID DAY TIME PHONE NUMBER"},
      {"city and zip empty",
       [](PaymentRecord& r) {
         r.city = "";
         r.zipCode = "";
       },
       "INVALID ZIP CODE"},
      {"street, state",
       [](PaymentRecord& r) {
         r.street = "";
         r.state = "";
       },
       "INVALID STATE"},
      {"holder and country are not checked",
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
    if (c.change) c.change(session.paymentRecord);
    session.formError = "STALE";
    CheckCardForm(session, kToday);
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
