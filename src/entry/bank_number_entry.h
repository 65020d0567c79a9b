// The screen the routing-number and account-number entries share: two prompt lines, an example,
// up to nine digits, and the "Is This Correct?" answer.
#pragma once

#include <string>
#include <string_view>

#include "doorkit/door.h"

namespace tallypay {

struct BankNumberAttempt {
  std::string value;  // up to nine digits
  char answer = 'N';  // 'Y', 'N' or 'Q', exactly as the caller gave it
};

// One attempt from a cleared screen. The entries apply their own answer rules.
[[nodiscard]] BankNumberAttempt AskBankNumber(Door& door, std::string_view line1,
                                              std::string_view line2, std::string_view example);

}  // namespace tallypay
