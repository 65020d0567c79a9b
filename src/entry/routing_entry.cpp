// The routing-number entries of a check and of a deposit slip, and the 3-7-1 check-digit test of
// the nine-digit bank routing number.
#include "entry/routing_entry.h"

#include <array>

#include "doorkit/colored_pieces.h"
#include "doorkit/key_reader.h"
#include "entry/bank_number_entry.h"

namespace tallypay {

using enum PcColor;

namespace {

constexpr std::string_view kRoutingLine2 =
    "This is normally the first 9 digits surrounded with a symbol on either side";
constexpr std::string_view kRoutingExample = "123456789";
constexpr std::string_view kNineZeros = "000000000";
constexpr std::size_t kRoutingDigits = 9;

struct RoutingTexts {
  std::string_view prompt;
  std::string_view error1;
  std::string_view error2;
};

constexpr RoutingTexts kCheckRouting = {"Enter The 9 Digit Routing Number of your check",
                                        "INVALID CHECK ROUTE NUMBER",
                                        "Please Re-Enter your check Routing Number"};
constexpr RoutingTexts kSlipRouting = {
    "Enter The 9 Digit Routing Number On Your Deposit Slip / Passbook",
    "INVALID SAVINGS ACCOUNT ROUTE NUMBER", "Please Re-Enter your Routing Number"};

// A failed number: the two error lines, then any key tries again and Q ends the door.
void RoutingErrorScreen(Door& door, const RoutingTexts& texts) {
  door.DoorClrScr();
  door.DoorWriteLn(texts.error1);
  door.DoorWriteLn(texts.error2);
  door.WriteBlankLines(3);
  // The bar ends with its colour set once more.
  WritePieces(door, {BarText("Commands: [ "), BarKey("ANY KEY"), BarText("] To Continue   ["),
                     BarKey("Q"), BarText("] = Quit Back To BBS    "), BarText("")});
  if (ReadUpperKey(door) == 'Q') EndDoor(1);
}

// What the entry does with a number the caller answered Y to.
enum class RoutingVerdict { again, check, error };

// A check needs all nine digits; nine zeros would pass the sum but are no bank.
RoutingVerdict CheckEntryVerdict(std::string_view value) {
  if (value.size() < kRoutingDigits || value == kNineZeros) return RoutingVerdict::again;
  return RoutingVerdict::check;
}

// A deposit slip's shorter number is checked as if padded with zeros.
RoutingVerdict SlipEntryVerdict(std::string_view value) {
  if (value.empty() || value == kNineZeros) return RoutingVerdict::error;
  return RoutingVerdict::check;
}

void AskRouting(Door& door, Session& session, const RoutingTexts& texts,
                RoutingVerdict (*verdict)(std::string_view)) {
  for (;;) {
    const BankNumberAttempt attempt =
        AskBankNumber(door, texts.prompt, kRoutingLine2, kRoutingExample);
    session.paymentRecord.routingNumber = attempt.value;
    if (attempt.answer == 'Q') EndDoor(1);
    if (attempt.answer != 'Y') continue;
    switch (verdict(attempt.value)) {
      case RoutingVerdict::again:
        continue;
      case RoutingVerdict::check:
        session.routingCheck = CheckRoutingNumber(attempt.value);
        if (session.routingCheck == 'Y') return;
        break;
      case RoutingVerdict::error:
        break;
    }
    RoutingErrorScreen(door, texts);
  }
}

}  // namespace

char CheckRoutingNumber(std::string_view number) {
  constexpr std::array<int, kRoutingDigits> kWeights = {3, 7, 1, 3, 7, 1, 3, 7, 1};
  int sum = 0;
  for (std::size_t i = 0; i < kRoutingDigits; ++i) {
    const int digit = i < number.size() ? number[i] - '0' : 0;
    sum += kWeights[i] * digit;
  }
  return sum % 10 == 0 ? 'Y' : 'N';
}

void AskCheckRouting(Door& door, Session& session) {
  AskRouting(door, session, kCheckRouting, CheckEntryVerdict);
}

void AskSlipRouting(Door& door, Session& session) {
  AskRouting(door, session, kSlipRouting, SlipEntryVerdict);
}

}  // namespace tallypay
