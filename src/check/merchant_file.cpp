// Reading MERCHANT.TXT and checking the merchant's values.
#include "check/merchant_file.h"

#include "text/cp437.h"
#include "text/text.h"

namespace tallypay {
namespace {

// The code points of a UTF-8 text, or nothing when it is no UTF-8 (overlong forms and
// surrogates included).
std::optional<std::u32string> DecodeUtf8(std::string_view bytes) {
  std::u32string out;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = lead < 0x80                    ? 1
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || i + length > bytes.size()) return std::nullopt;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (next & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    out.push_back(c);
    i += length;
  }
  return out;
}

struct Setting {
  std::string_view name;
  std::string Merchant::*field;
};

constexpr Setting kSettings[] = {
    {"name", &Merchant::name},
    {"address", &Merchant::address},
    {"phone", &Merchant::phone},
    {"statement", &Merchant::statementName},
};

}  // namespace

Result<std::string> MerchantValue(std::string_view setting, std::string_view value) {
  std::string text;
  if (const std::optional<std::u32string> decoded = DecodeUtf8(value)) {
    for (const char32_t c : *decoded) {
      const unsigned char byte = c < 0x80 ? static_cast<unsigned char>(c) : Cp437FromUnicode(c);
      if (byte == 0 && c != 0) {
        std::string character;
        AppendUtf8(character, c);
        return Failure{std::string(setting) + ": '" + character +
                       "' is not in code page 437, the callers' character set"};
      }
      text.push_back(static_cast<char>(byte));
    }
  } else {
    text = std::string(value);
  }
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) {
      return Failure{std::string(setting) + ": holds a control character"};
    }
  }
  text = TrimBlanks(text);
  if (text.size() > kMerchantValueLimit) {
    return Failure{std::string(setting) + ": longer than " + std::to_string(kMerchantValueLimit) +
                   " characters, a screen line's room"};
  }
  return text;
}

Result<Merchant> ParseMerchantFile(std::string_view bytes) {
  Merchant merchant;
  bool seen[std::size(kSettings) + 1] = {};
  std::size_t number = 0;
  while (!bytes.empty()) {
    ++number;
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::string where = "line " + std::to_string(number) + ": ";
    const std::string trimmed = TrimBlanks(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;

    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      return Failure{where +
                     "no 'setting: value' (the settings are name, address, phone, "
                     "statement and account)"};
    }
    const std::string name = UpperCase(TrimBlanks(line.substr(0, colon)));
    const std::string_view value = line.substr(colon + 1);
    std::size_t index = 0;
    while (index < std::size(kSettings) && UpperCase(kSettings[index].name) != name) ++index;
    if (index == std::size(kSettings) && name != "ACCOUNT") {
      return Failure{where + "'" + EscapeControlBytes(TrimBlanks(line.substr(0, colon))) +
                     "' is no setting (name, address, phone, statement or account)"};
    }
    const std::string_view spelled =
        index < std::size(kSettings) ? kSettings[index].name : std::string_view("account");
    if (seen[index]) return Failure{where + "a second " + std::string(spelled) + " setting"};
    seen[index] = true;
    if (index == std::size(kSettings)) {
      merchant.account = TrimBlanks(value);
      continue;
    }
    const Result<std::string> checked = MerchantValue(kSettings[index].name, value);
    if (!checked) return Failure{where + checked.Error()};
    merchant.*kSettings[index].field = *checked;
  }
  return merchant;
}

}  // namespace tallypay
