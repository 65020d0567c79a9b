// The routing-number, account-number and identity entries: their differing answer rules, the
// routing error screen, and what they store.
#include <gtest/gtest.h>

#include <optional>

#include "entry/account_entry.h"
#include "entry/bank_draft_forms.h"
#include "entry/card_form.h"
#include "entry/routing_entry.h"
#include "support/door_fixture.h"

namespace tallypay::testing {
namespace {

const SfDoorsFields kRemoteCall{.baudRate = 9600, .comPort = 1};

struct EntryResult {
  std::optional<std::string> stored;  // nullopt: the door ended inside the entry
  int exitCode = 0;
  std::string inputRow;  // the input line as the entry left it
  bool errorScreenShown = false;
};

EntryResult RunEntry(void (*entry)(Door&, Session&), std::string (*stored)(const Session&),
                     std::string_view keys, std::string_view errorLine = "INVALID") {
  DoorFixture fixture;
  fixture.StandardFiles(kRemoteCall);
  fixture.Caller(keys);
  EntryResult result;
  const DoorRun run = fixture.RunKit([&](Door& door) {
    Session session;
    entry(door, session);
    result.stored = stored(session);
    result.inputRow = door.Screen().Cells().RowText(11);
    EndDoor(7);
  });
  result.exitCode = run.exitCode;
  result.errorScreenShown = run.callerBytes.find(errorLine) != std::string::npos;
  return result;
}

std::string Routing(const Session& s) {
  return s.paymentRecord.routingNumber.Str();
}
std::string Account(const Session& s) {
  return s.paymentRecord.accountNumber.Str();
}

struct EntryCase {
  const char* name;
  void (*entry)(Door&, Session&);
  std::string (*stored)(const Session&);
  std::string keys;
  std::optional<std::string> value;  // nullopt: the door ends with exit code 1
  bool errorScreen = false;
};

TEST(BankEntries, AnswerRules) {
  const EntryCase cases[] = {
      // Routing numbers.
      {"check: a passing number", AskCheckRouting, Routing, "123456780Y", "123456780"},
      {"check: eight digits come back silently", AskCheckRouting, Routing, "12345678\rY123456780Y",
       "123456780"},
      {"check: nine zeros come back silently", AskCheckRouting, Routing, "000000000Y444444400Y",
       "444444400"},
      {"check: N starts again", AskCheckRouting, Routing, "888888800N123456780Y", "123456780"},
      {"check: failing sum, then any key", AskCheckRouting, Routing, "123456789Y\r123456780Y",
       "123456780", true},
      {"check: q on the error screen", AskCheckRouting, Routing, "123456789Yq", std::nullopt, true},
      {"check: Q at the box", AskCheckRouting, Routing, "12\rQ", std::nullopt},
      {"slip: eight digits checked as if padded", AskSlipRouting, Routing, "12345678\rY",
       "12345678"},
      {"slip: nine zeros are an error", AskSlipRouting, Routing, "000000000Yx123456780Y",
       "123456780", true},
      {"slip: empty is an error", AskSlipRouting, Routing, "\rYQ", std::nullopt, true},
      {"slip: a short failing number", AskSlipRouting, Routing, "4444\rY\r444444400Y", "444444400",
       true},
      {"letters ignored, backspace takes the last digit", AskCheckRouting, Routing,
       "12\b23qa b-456780Y", "123456780"},
      // Account numbers.
      {"check account: nine digits end the input", AskCheckAccount, Account, "1234567890Y",
       "123456789"},
      {"check account: Enter after three digits", AskCheckAccount, Account, "123\rY", "123"},
      {"check account: Q on an empty value starts again", AskCheckAccount, Account, "\rQ7\rY", "7"},
      {"check account: Q with a value quits", AskCheckAccount, Account, "7\rQ", std::nullopt},
      {"savings account: Q on an empty value quits", AskSavingsAccount, Account, "\rQ",
       std::nullopt},
      {"savings account: Y on an empty value starts again", AskSavingsAccount, Account, "\rY55\rY",
       "55"},
      {"account: letters, blanks and hyphens ignored", AskSavingsAccount, Account, "1a -2\b3\rY",
       "13"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const EntryResult result = RunEntry(c.entry, c.stored, c.keys);
    EXPECT_EQ(result.stored, c.value);
    EXPECT_EQ(result.exitCode, c.value ? 7 : 1);
    EXPECT_EQ(result.errorScreenShown, c.errorScreen);
    if (c.value) {
      EXPECT_EQ(result.inputRow, "        > " + *c.value);
    }
  }
}

struct ScreenCase {
  const char* name;
  void (*entry)(Door&, Session&);
  std::string keys;  // the script ends on the screen to look at
  std::vector<std::pair<int, std::string>> rows;
};

TEST(BankEntries, Screens) {
  const ScreenCase cases[] = {
      {"check routing entry",
       AskCheckRouting,
       "1234",
       {{6, ""},
        {7, "Enter The 9 Digit Routing Number of your check"},
        {8, "This is normally the first 9 digits surrounded with a symbol on either side"},
        {9, ""},
        {10, "EXAMPLE : 123456789"},
        {11, "        > 1234"}}},
      {"check routing error screen",
       AskCheckRouting,
       "123456789Y",
       {{1, "INVALID CHECK ROUTE NUMBER"},
        {2, "Please Re-Enter your check Routing Number"},
        {3, ""},
        {5, ""},
        {6, "Commands: [ ANY KEY] To Continue   [Q] = Quit Back To BBS"}}},
      {"slip routing entry",
       AskSlipRouting,
       "",
       {{7, "Enter The 9 Digit Routing Number On Your Deposit Slip / Passbook"},
        {10, "EXAMPLE : 123456789"},
        {11, "        >"}}},
      {"slip routing error screen",
       AskSlipRouting,
       "000000000Y",
       {{1, "INVALID SAVINGS ACCOUNT ROUTE NUMBER"},
        {2, "Please Re-Enter your Routing Number"},
        {6, "Commands: [ ANY KEY] To Continue   [Q] = Quit Back To BBS"}}},
      {"check account entry",
       AskCheckAccount,
       "12",
       {{7, "PSlease Enter Your Account Number, Look carefully,"},
        {8, "Do Not Include the Check Number From The Check That You Are Using."},
        {10, "EXAMPLE : 000000000"},
        {11, "        > 12"}}},
      {"savings account entry at the box",
       AskSavingsAccount,
       "12\r",
       {{7, "Please Enter Your SAVINGS ACCOUNT Number, Look carefully,"},
        {8, "Do Not Include any other numbers, just the account number."},
        {10, "EXAMPLE : 000000000"},
        {16, "\xc8\xcd\xcd> 12 <\xcd\xcd>"}}},
      {"identity: consent text, and Q does nothing on the choice line",
       AskIdentity,
       "qQx",
       {{1, ""},
        {2, "By supplying us with either your driver's License Number"},
        {3, "or Your social security number, you are securing this transaction"},
        {4, "and agreeing that:"},
        {6, "    This is your ACCOUNT."},
        {9, "    you have entered it."},
        {10, "    You are at Least 18 Years of age!"},
        {11, ""},
        {12, "Commands:   [D] = Driver's License    [S] = Social Security Number"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.StandardFiles(kRemoteCall);
    fixture.Caller(c.keys);
    const DoorRun run = fixture.RunKit([&](Door& door) {
      Session session;
      c.entry(door, session);
    });
    // The script ran out on the screen: the door ended after three idle minutes.
    EXPECT_EQ(run.exitCode, 0);
    for (const auto& [row, text] : c.rows) {
      SCOPED_TRACE(row);
      EXPECT_EQ(run.screenAtEnd.RowText(row), text) << ScreenText(run.screenAtEnd);
    }
  }
}

struct IdentityCase {
  const char* name;
  std::string keys;
  std::string kind;
  std::string number;
};

TEST(AskIdentity, StoresKindAndNumberReplacingTheOldOnes) {
  const IdentityCase cases[] = {
      {"licence: state and number run together in capitals", "dncYab-1234\rY", "D", "NCAB-1234"},
      {"social security number", "S123456789Y", "S", "123-45-6789"},
      {"other keys before the choice are ignored", "qx1s987654321Y", "S", "987-65-4321"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.StandardFiles(kRemoteCall);
    fixture.Caller(c.keys);
    PaymentRecord record;
    const DoorRun run = fixture.RunKit([&](Door& door) {
      Session session;
      session.paymentRecord.idKind = "X";
      session.paymentRecord.idNumber = "OLD IDENTITY";
      AskIdentity(door, session);
      record = session.paymentRecord;
      EndDoor(7);
    });
    EXPECT_EQ(run.exitCode, 7);
    EXPECT_EQ(record.idKind, c.kind);
    EXPECT_EQ(record.idNumber, c.number);
  }
}

}  // namespace
}  // namespace tallypay::testing
