// The shared text helpers.
#include "text/text.h"

namespace tallypay {

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperCaseChar(c);
  return out;
}

std::string TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  // Empty or all-blank text ends here; going on would make substr throw, since npos lies past the
  // end.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string EscapeControlBytes(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Unsigned, so that bytes 128-255 count as printable and pass through even where char is
    // signed.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte != 127) {
      out.push_back(c);
      continue;
    }
    out += "\\x";
    // High half first, then low: ESC is 27, giving 1 and 11, hence \x1b.
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 15]);
  }
  return out;
}

std::string StripChar(std::string_view text, char c) {
  std::string out;
  out.reserve(text.size());
  for (char x : text) {
    if (x != c) out.push_back(x);
  }
  return out;
}

std::string TwoDigitText(std::uint16_t n) {
  std::string digits = std::to_string(n);
  // Zero is a single digit too and gives "00".
  if (digits.size() == 1) digits.insert(digits.begin(), '0');
  return digits;
}

std::string DecimalText(long value) {
  return std::to_string(value);
}

std::string RightAligned(long value, std::size_t width) {
  std::string digits = std::to_string(value);
  // The check keeps the unsigned subtraction from wrapping round when the number is wider than the
  // column. A minus sign takes up width: -5 in 4 columns gets two blanks.
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

}  // namespace tallypay
