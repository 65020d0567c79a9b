// One attempt of a bank-number entry: digits only, at most nine, ended early by Enter.
#include "entry/bank_number_entry.h"

#include "doorkit/key_reader.h"
#include "entry/field_editors.h"
#include "text/text.h"

namespace tallypay {

namespace {

constexpr std::size_t kMaximumDigits = 9;

// What was typed past the ninth digit is dropped, so that it cannot answer the box.
std::string ReadDigits(Door& door) {
  std::string value;
  for (;;) {
    const char key = ReadUpperKey(door);
    if (key == static_cast<char>(kBackspace)) {
      if (value.empty()) continue;
      value.pop_back();
      door.DoorWrite(Erasing(1));
    } else if (IsDigit(key)) {
      value.push_back(key);
      door.DoorWrite(std::string_view(&key, 1));
    }
    if (value.size() == kMaximumDigits) {
      door.DropWaitingKeys();
      return value;
    }
    if (key == static_cast<char>(kEnter)) return value;
  }
}

}  // namespace

BankNumberAttempt AskBankNumber(Door& door, std::string_view line1, std::string_view line2,
                                std::string_view example) {
  DrawEntryPrompt(door, line1, line2, example, "        > ");

  BankNumberAttempt attempt;
  attempt.value = ReadDigits(door);

  attempt.answer = AskConfirmation(door, attempt.value);
  return attempt;
}

}  // namespace tallypay
