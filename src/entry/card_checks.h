// Whether a card can be charged at all, as far as its number and expiry tell: the issuer's ranges
// and lengths of each card type, the Luhn check digit, and an expiry month that is still to come.
#pragma once

#include <string_view>

#include "platform/clock.h"

namespace tallypay {

// The card's number as typed fits its type: only digits and the separators a caller types
// (hyphens, blanks, and the slashes, backslashes and underscores the order line drops), an
// issuer range and a length of the type, and a sound check digit.
[[nodiscard]] bool CardNumberFits(std::string_view cardType, std::string_view typed);

// The Luhn check digit of a number of digits alone.
[[nodiscard]] bool LuhnCheckDigitSound(std::string_view digits);

// MM/YY or MM/YYYY with a month 1-12, not before today's month and at most 20 years ahead.
[[nodiscard]] bool CardExpiryValid(std::string_view expiry, const LocalTime& today);

}  // namespace tallypay
