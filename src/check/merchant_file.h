// MERCHANT.TXT: who takes the callers' money, for the screens tallypay --make-screens writes. One
// "setting: value" a line (name, address, phone, statement, account); blank lines and lines
// starting with # are skipped; values in UTF-8 or code page 437.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "text/result.h"

namespace tallypay {

inline constexpr std::string_view kMerchantFileName = "MERCHANT.TXT";
// Each value has a line of a screen to itself.
inline constexpr std::size_t kMerchantValueLimit = 60;

struct Merchant {
  std::string name;           // the firm that charges the caller, in code page 437
  std::string address;        // its postal address on one line
  std::string phone;          // its voice number
  std::string statementName;  // the name on the caller's card or bank statement
  // How a purchase reaches the host, as TALLYPAY_ACCOUNT spells it; nothing when not said.
  std::optional<std::string> account;
};

// A value as a screen takes it: UTF-8 turned into code page 437 (a text that is no UTF-8 is taken
// as code page 437 already), blanks trimmed; refused when it holds a control byte, a character
// code page 437 has not got, or more than kMerchantValueLimit characters.
[[nodiscard]] Result<std::string> MerchantValue(std::string_view setting, std::string_view value);

// The settings of the file's bytes. A failure names its line ("line 3: ...").
[[nodiscard]] Result<Merchant> ParseMerchantFile(std::string_view bytes);

}  // namespace tallypay
