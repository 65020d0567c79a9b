// Writing and reading the facts text, prices as money, and order numbers.
#include "orders/order_facts.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>

#include "platform/io_failure.h"

namespace tallypay {
namespace {

struct Fact {
  std::string_view name;
  std::string OrderFacts::*field;
  bool onlyWhenSet;
};

constexpr std::array<Fact, 13> kFacts = {{
    {"order_id", &OrderFacts::orderId, false},
    {"time", &OrderFacts::time, false},
    {"node", &OrderFacts::node, false},
    {"user_number", &OrderFacts::userNumber, false},
    {"user_name", &OrderFacts::userName, false},
    {"user_alias", &OrderFacts::userAlias, false},
    {"item", &OrderFacts::item, false},
    {"level", &OrderFacts::level, false},
    {"minutes", &OrderFacts::minutes, false},
    {"method", &OrderFacts::method, false},
    {"amount_cents", &OrderFacts::amountCents, false},
    {"currency", &OrderFacts::currency, false},
    {"reference", &OrderFacts::reference, true},
}};

constexpr std::string_view kHexDigits = "0123456789abcdef";

bool Escaped(unsigned char byte) {
  return byte < 32 || byte == 127 || byte == '\\';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Result<std::string> Unescaped(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto byte = static_cast<unsigned char>(value[i]);
    if (byte != '\\') {
      if (Escaped(byte)) return Failure{"a control byte stands unescaped in a value"};
      out += value[i];
      continue;
    }
    if (value.size() - i < 4 || value[i + 1] != 'x' || HexValue(value[i + 2]) < 0 ||
        HexValue(value[i + 3]) < 0) {
      return Failure{"a backslash that is no \\xNN escape"};
    }
    out += static_cast<char>(HexValue(value[i + 2]) * 16 + HexValue(value[i + 3]));
    i += 3;
  }
  return out;
}

}  // namespace

std::string OrderFactsText(const OrderFacts& facts) {
  std::string text;
  for (const Fact& fact : kFacts) {
    const std::string& value = facts.*fact.field;
    if (fact.onlyWhenSet && value.empty()) continue;
    text += fact.name;
    text += '=';
    for (const char c : value) {
      const auto byte = static_cast<unsigned char>(c);
      if (Escaped(byte)) {
        text += "\\x";
        text += kHexDigits[byte >> 4];
        text += kHexDigits[byte & 15];
      } else {
        text += c;
      }
    }
    text += "\r\n";
  }
  return text;
}

Result<OrderFacts> ParseOrderFacts(std::string_view text) {
  OrderFacts facts;
  std::array<bool, kFacts.size()> seen{};
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find("\r\n");
    if (end == std::string_view::npos) {
      return Failure{"fact " + std::to_string(lineNumber) + " has no CR LF"};
    }
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 2);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) {
      return Failure{"fact " + std::to_string(lineNumber) + " is no name=value"};
    }
    const std::string_view name = line.substr(0, equals);
    Result<std::string> value = Unescaped(line.substr(equals + 1));
    if (!value) return Failure{"fact " + std::to_string(lineNumber) + ": " + value.Error()};
    for (std::size_t i = 0; i < kFacts.size(); ++i) {
      if (kFacts[i].name != name) continue;
      if (seen[i]) return Failure{"the fact " + std::string(name) + " is given twice"};
      seen[i] = true;
      facts.*kFacts[i].field = std::move(*value);
    }
  }
  return facts;
}

std::optional<std::int64_t> PriceCents(std::string_view price) {
  auto skipBlanks = [&] {
    while (!price.empty() && price.front() == ' ') price.remove_prefix(1);
  };
  while (!price.empty() && price.back() == ' ') price.remove_suffix(1);
  skipBlanks();
  if (price.starts_with('$')) {
    price.remove_prefix(1);
    skipBlanks();
  }
  const std::size_t point = price.find('.');
  if (point == std::string_view::npos || point == 0 || price.size() - point != 3) {
    return std::nullopt;
  }
  // A price this long is no price the door can show; it also keeps the sum far from overflow.
  constexpr std::size_t kMostDollarDigits = 12;
  if (point > kMostDollarDigits) return std::nullopt;
  std::int64_t cents = 0;
  for (std::size_t i = 0; i < price.size(); ++i) {
    if (i == point) continue;
    if (price[i] < '0' || price[i] > '9') return std::nullopt;
    cents = cents * 10 + (price[i] - '0');
  }
  return cents;
}

std::string NewOrderNumber(Random& random) {
  static_assert(kOrderNumberSymbols.size() == 31);
  std::string number;
  for (int i = 0; i < 10; ++i) {
    if (i == 5) number += '-';
    number +=
        kOrderNumberSymbols[random.Uniform(static_cast<std::uint32_t>(kOrderNumberSymbols.size()))];
  }
  return number;
}

std::string MoneyText(std::int64_t cents, std::string_view currency) {
  const bool negative = cents < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  std::string text = (negative ? "-" : "") + std::to_string(magnitude / 100) + ".";
  text += static_cast<char>('0' + magnitude % 100 / 10);
  text += static_cast<char>('0' + magnitude % 10);
  if (!currency.empty()) {
    text += ' ';
    text += currency;
  }
  return text;
}

bool IsCurrencyCode(std::string_view text) {
  return text.size() == 3 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool IsOrderNumber(std::string_view text) {
  if (text.size() != 11 || text[5] != '-') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i != 5 && kOrderNumberSymbols.find(text[i]) == std::string_view::npos) return false;
  }
  return true;
}

}  // namespace tallypay
