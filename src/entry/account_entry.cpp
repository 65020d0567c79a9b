// The account-number entries of a check and of a savings account, and the identity entry:
// driver's licence (state and number) or social security number.
#include "entry/account_entry.h"

#include "doorkit/colored_pieces.h"
#include "doorkit/key_reader.h"
#include "entry/bank_number_entry.h"
#include "entry/field_editors.h"
#include "text/text.h"

namespace tallypay {

using enum PcColor;

namespace {

constexpr std::string_view kAccountExample = "000000000";

// The two entries differ in the order of their answer rules: the check entry looks at the value
// first, so Q on an empty value only starts it again; the savings entry honours Q always.
enum class QuitRule { onlyWithValue, always };

void AskAccount(Door& door, Session& session, std::string_view line1, std::string_view line2,
                QuitRule quit) {
  for (;;) {
    const BankNumberAttempt attempt = AskBankNumber(door, line1, line2, kAccountExample);
    session.paymentRecord.accountNumber = attempt.value;
    if (attempt.answer == 'Q' && (quit == QuitRule::always || !attempt.value.empty())) {
      EndDoor(1);
    }
    if (attempt.answer == 'Y' && !attempt.value.empty()) return;
  }
}

constexpr std::string_view kConsent[] = {
    "",
    "By supplying us with either your driver's License Number ",
    "or Your social security number, you are securing this transaction",
    "and agreeing that:",
    "",
    "    This is your ACCOUNT.",
    "    You are initiating this transaction.",
    "    You are requesting your bank to honor this transaction as",
    "    you have entered it. ",
    "    You are at Least 18 Years of age!",
    "",
};

void IdentityChoiceLine(Door& door) {
  WritePieces(door, {BarText("Commands:   ["), BarKey("D"), BarText("] = Driver's License    ["),
                     BarKey("S"), BarText("] = Social Security Number")});
}

}  // namespace

void AskCheckAccount(Door& door, Session& session) {
  AskAccount(door, session, "PSlease Enter Your Account Number, Look carefully,",
             "Do Not Include the Check Number From The Check That You Are Using.",
             QuitRule::onlyWithValue);
}

void AskSavingsAccount(Door& door, Session& session) {
  AskAccount(door, session, "Please Enter Your SAVINGS ACCOUNT Number, Look carefully,",
             "Do Not Include any other numbers, just the account number.", QuitRule::always);
}

void AskIdentity(Door& door, Session& session) {
  door.DoorClrScr();
  for (std::string_view line : kConsent) door.DoorWriteLn(line);
  IdentityChoiceLine(door);
  const char kind = ReadAcceptedKey(door, "DS");

  PaymentRecord& record = session.paymentRecord;
  record.idKind = std::string_view(&kind, 1);
  if (kind == 'D') {
    // State and licence number run together, no separator: NC + AB-1234 = NCAB-1234.
    std::string number = EditLetters(
        door, "Enter the 2 letter state abbreviation of where your card was issued.", "", " NC", 2);
    number += EditLettersDigits(door, "Enter Driver's License Number", "", " 00000000000", 30);
    record.idNumber = UpperCase(number);
  } else {
    record.idNumber = EditSsn(door, "Enter Your Social Security Number", "", " 000-00-0000");
  }
}

}  // namespace tallypay
