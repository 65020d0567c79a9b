// One attempt of a bank-number entry: digits only, at most nine, ended early by Enter.
#include "entry/bank_number_entry.h"

#include "entry/field_editors.h"
#include "text/text.h"

namespace tallypay {

namespace {

constexpr std::size_t kMaximumDigits = 9;

std::string ReadDigits(Door& door) {
  std::string value;
  for (;;) {
    const char key = UpperCaseChar(static_cast<char>(door.DoorGetKey()));
    if (key == static_cast<char>(kBackspace)) {
      if (value.empty()) continue;
      value.pop_back();
      door.DoorWrite(std::string_view(&key, 1));
    } else if (IsDigit(key)) {
      value.push_back(key);
      door.DoorWrite(std::string_view(&key, 1));
    }
    if (value.size() == kMaximumDigits || key == static_cast<char>(kEnter)) return value;
  }
}

}  // namespace

BankNumberAttempt AskBankNumber(Door& door, std::string_view line1, std::string_view line2,
                                std::string_view example) {
  door.DoorClrScr();
  door.WriteBlankLines(6);
  door.DoorSetColor(12, 0);
  door.DoorWriteLn(line1);
  door.DoorWriteLn(line2);
  door.WriteBlankLines(1);
  door.DoorWrite("EXAMPLE : ");
  door.DoorSetColor(2, 0);
  door.DoorWriteLn(example);
  door.DoorSetColor(12, 0);
  door.DoorWrite("        > ");
  door.DoorSetColor(7, 0);

  BankNumberAttempt attempt;
  attempt.value = ReadDigits(door);

  door.WriteBlankLines(2);
  door.DoorSetColor(12, 0);
  ConfirmEntry(door, attempt.value);
  door.DoorSetColor(7, 0);
  do {
    attempt.answer = UpperCaseChar(static_cast<char>(door.DoorGetKey()));
  } while (attempt.answer != 'Y' && attempt.answer != 'N' && attempt.answer != 'Q');
  return attempt;
}

}  // namespace tallypay
