// The card checks: tables of the issuers' ranges and lengths.
#include "entry/card_checks.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>

#include "text/text.h"

namespace tallypay {

namespace {

// A range of the number's first digits (prefixDigits of them) that one issuer gives out.
struct IssuerRange {
  std::string_view cardType;
  std::size_t prefixDigits;
  int low;
  int high;
};

constexpr IssuerRange kIssuerRanges[] = {
    {"American Express Card", 2, 34, 34},
    {"American Express Card", 2, 37, 37},
    {"Visa Card", 1, 4, 4},
    {"Master Card", 2, 51, 55},
    {"Master Card", 4, 2221, 2720},
    {"Japanese Credit Bank", 4, 3528, 3589},
};

struct CardLengths {
  std::string_view cardType;
  std::initializer_list<std::size_t> lengths;
};

const CardLengths kCardLengths[] = {
    {"American Express Card", {15}},
    {"Visa Card", {13, 16, 19}},
    {"Master Card", {16}},
    {"Japanese Credit Bank", {16, 17, 18, 19}},
};

// What a caller may type between the digits.
constexpr std::string_view kSeparators = "- \\/_";

std::optional<std::string> DigitsOf(std::string_view typed) {
  std::string digits;
  for (const char c : typed) {
    if (IsDigit(c)) {
      digits.push_back(c);
    } else if (kSeparators.find(c) == std::string_view::npos) {
      return std::nullopt;
    }
  }
  return digits;
}

bool InIssuerRange(std::string_view cardType, std::string_view digits) {
  return std::any_of(
      std::begin(kIssuerRanges), std::end(kIssuerRanges), [&](const IssuerRange& range) {
        if (range.cardType != cardType || digits.size() < range.prefixDigits) {
          return false;
        }
        const int prefix = std::stoi(std::string(digits.substr(0, range.prefixDigits)));
        return prefix >= range.low && prefix <= range.high;
      });
}

bool HasLength(std::string_view cardType, std::size_t length) {
  return std::any_of(
      std::begin(kCardLengths), std::end(kCardLengths), [&](const CardLengths& entry) {
        return entry.cardType == cardType &&
               std::find(entry.lengths.begin(), entry.lengths.end(), length) != entry.lengths.end();
      });
}

// The number of all digits text holds, nothing for an empty text or another character.
std::optional<int> Digits(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), IsDigit)) return std::nullopt;
  return std::stoi(std::string(text));
}

}  // namespace

bool LuhnCheckDigitSound(std::string_view digits) {
  if (digits.empty()) return false;
  int sum = 0;
  bool doubled = false;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (!IsDigit(*it)) return false;
    int digit = *it - '0';
    if (doubled) {
      digit *= 2;
      if (digit > 9) digit -= 9;
    }
    sum += digit;
    doubled = !doubled;
  }
  return sum % 10 == 0;
}

bool CardNumberFits(std::string_view cardType, std::string_view typed) {
  const std::optional<std::string> digits = DigitsOf(typed);
  return digits && InIssuerRange(cardType, *digits) && HasLength(cardType, digits->size()) &&
         LuhnCheckDigitSound(*digits);
}

bool CardExpiryValid(std::string_view expiry, const LocalTime& today) {
  const std::size_t slash = expiry.find('/');
  if (slash != 2) return false;
  const std::string_view yearText = expiry.substr(3);
  if (yearText.size() != 2 && yearText.size() != 4) return false;
  const std::optional<int> month = Digits(expiry.substr(0, 2));
  std::optional<int> year = Digits(yearText);
  if (!month || !year || *month < 1 || *month > 12) return false;
  if (yearText.size() == 2) *year += 2000;
  const int expires = *year * 12 + *month;
  const int now = today.year * 12 + today.month;
  constexpr int kYearsAhead = 20;
  return expires >= now && expires <= now + kYearsAhead * 12;
}

}  // namespace tallypay
