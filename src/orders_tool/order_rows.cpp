// Masking numbers, money and dates, terminal-safe text, and writing orders as rows, CSV and JSON.
#include "orders_tool/order_rows.h"

#include <cstdio>

#include "text/cp437.h"

namespace tallypay {
namespace {

constexpr std::size_t kAlwaysHidden = 4;
constexpr std::string_view kHexDigits = "0123456789abcdef";

std::string Masked(std::string_view number, std::size_t head, std::size_t tail) {
  if (number.size() < head + tail + kAlwaysHidden) head = 0;
  if (number.size() < tail + kAlwaysHidden) tail = 0;
  std::string shown(number.size(), '*');
  for (std::size_t i = 0; i < head; ++i) shown[i] = number[i];
  for (std::size_t i = number.size() - tail; i < number.size(); ++i) shown[i] = number[i];
  return shown;
}

std::string_view Field(const OrderFields& fields, std::size_t number) {
  return fields[number - 1];
}

std::string Shown(std::string_view bytes) {
  return Cp437ToUtf8(bytes, true);
}

void AppendEscape(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 15];
}

// The length of the well-formed UTF-8 character at text[i] (no overlong form, no surrogate,
// nothing above U+10FFFF), or 0.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (text.size() - i < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(k) < 0x80 || byte(k) > 0xbf) return 0;
  }
  return length;
}

}  // namespace

std::string MaskCardNumber(std::string_view number) {
  return Masked(number, 6, 4);
}

std::string MaskLastFour(std::string_view number) {
  return Masked(number, 0, 4);
}

std::array<std::string, kOrderFields> MaskedFields(const OrderFields& fields) {
  using namespace order_field;
  std::array<std::string, kOrderFields> masked;
  for (std::size_t i = 0; i < kOrderFields; ++i) {
    const std::size_t number = i + 1;
    const std::string_view value = fields[i];
    if (number == kCardNumber) {
      masked[i] = MaskCardNumber(value);
    } else if (number == kCardExpiry) {
      masked[i] = std::string(value.size(), '*');
    } else if (number == kRoutingNumber || number == kAccountNumber || number == kDriversLicence ||
               number == kSocialSecurity) {
      masked[i] = MaskLastFour(value);
    } else {
      masked[i] = Cp437ToUtf8(value);
    }
  }
  return masked;
}

std::string MethodName(std::string_view method, std::string_view holderKind) {
  if (method == "P") return "card";
  if (method == "S") return "savings";
  if (method == "O") return "online";
  if (method == "C") return holderKind == "B" ? "company check" : "check";
  return std::string(method);
}

std::string BuyerName(const OrderFields& fields) {
  using namespace order_field;
  if (Field(fields, kMethod) == "P") return std::string(Field(fields, kCardHolder));
  if (Field(fields, kHolderKind) == "B" && !Field(fields, kCompanyName).empty()) {
    return std::string(Field(fields, kCompanyName));
  }
  std::string name(Field(fields, kFirstName));
  if (!Field(fields, kLastName).empty()) name += " " + std::string(Field(fields, kLastName));
  if (!Field(fields, kSecondFirstName).empty() || !Field(fields, kSecondLastName).empty()) {
    name += " & " + std::string(Field(fields, kSecondFirstName));
    if (!Field(fields, kSecondLastName).empty()) {
      name += " " + std::string(Field(fields, kSecondLastName));
    }
  }
  return name;
}

std::string MaskedNumbers(const OrderFields& fields) {
  using namespace order_field;
  const struct {
    std::size_t field;
    const char* label;
    bool card;
  } numbers[] = {{kCardNumber, "card", true},
                 {kRoutingNumber, "routing", false},
                 {kAccountNumber, "account", false},
                 {kDriversLicence, "licence", false},
                 {kSocialSecurity, "ssn", false}};
  std::string shown;
  for (const auto& number : numbers) {
    const std::string_view value = Field(fields, number.field);
    if (value.empty()) continue;
    if (!shown.empty()) shown += ' ';
    shown += number.label;
    shown += ' ';
    shown += number.card ? MaskCardNumber(value) : MaskLastFour(value);
  }
  return shown;
}

std::optional<std::int64_t> CentsOf(std::string_view digits) {
  // Fifteen digits stay far from overflow however many orders are added up.
  if (digits.empty() || digits.size() > 15) return std::nullopt;
  std::int64_t cents = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    cents = cents * 10 + (c - '0');
  }
  return cents;
}

bool IsIsoDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  const int year =
      (text[0] - '0') * 1000 + (text[1] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0');
  const int month = (text[5] - '0') * 10 + (text[6] - '0');
  const int day = (text[8] - '0') * 10 + (text[9] - '0');
  constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month != 2 || day < 29 || leap;
}

std::optional<std::string> IsoDate(std::string_view lineDate) {
  std::string_view parts[3];
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t end = i < 2 ? lineDate.find('-') : lineDate.size();
    if (end == std::string_view::npos) return std::nullopt;
    parts[i] = lineDate.substr(0, end);
    lineDate.remove_prefix(i < 2 ? end + 1 : end);
  }
  if (parts[0].empty() || parts[0].size() > 2 || parts[1].empty() || parts[1].size() > 2 ||
      parts[2].size() != 4) {
    return std::nullopt;
  }
  auto padded = [](std::string_view part) {
    return part.size() == 1 ? "0" + std::string(part) : std::string(part);
  };
  std::string iso = std::string(parts[2]) + "-" + padded(parts[0]) + "-" + padded(parts[1]);
  if (!IsIsoDate(iso)) return std::nullopt;
  return iso;
}

std::string TerminalText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7f || byte == '\\') {
        AppendEscape(out, byte);
      } else {
        out += utf8[i];
      }
      ++i;
      continue;
    }
    const std::size_t length = Utf8Length(utf8, i);
    // U+0080 to U+009F are the C1 controls, two bytes beginning 0xc2.
    const bool control =
        length == 2 && byte == 0xc2 && static_cast<unsigned char>(utf8[i + 1]) < 0xa0;
    if (length == 0 || control) {
      const std::size_t count = length == 0 ? 1 : length;
      for (std::size_t k = 0; k < count; ++k) {
        AppendEscape(out, static_cast<unsigned char>(utf8[i + k]));
      }
      i += count;
      continue;
    }
    out.append(utf8.substr(i, length));
    i += length;
  }
  return out;
}

std::string TerminalLine(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 2);
  for (const char c : cp437) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      AppendUtf8(out, kCp437Glyphs[byte]);
    } else if (byte < 0x20 || byte == 0x7f || byte == '\\') {
      AppendEscape(out, byte);
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::size_t> ControlByteAt(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x20 || byte == 0x7f) return i;
  }
  return std::nullopt;
}

std::string InertCell(std::string text) {
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) {
    text.insert(text.begin(), '\'');
  }
  return text;
}

std::string CsvLine(const std::vector<std::string>& cells) {
  std::string row;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) row += ',';
    row += '"';
    for (const char c : InertCell(cells[i])) {
      if (c == '"') row += '"';
      row += c;
    }
    row += '"';
  }
  return row + "\r\n";
}

void AppendJsonString(std::string& out, std::string_view utf8) {
  out += '"';
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
}

std::string ListHeading() {
  return "where\torder\tdate\tseller\tmethod\tamount\tname\tnumbers\titem\n";
}

std::string ListRow(const OrderListing& order) {
  using namespace order_field;
  const OrderFields& fields = *order.fields;
  const OrderFacts* facts = order.facts;

  const std::string_view lineDate = Field(fields, kDate);
  std::string date = IsoDate(lineDate).value_or(std::string(lineDate));
  if (facts != nullptr && !facts->time.empty()) date = facts->time;

  std::optional<std::int64_t> cents = CentsOf(Field(fields, kPrice));
  std::string_view currency = order.currency;
  if (facts != nullptr) {
    if (const std::optional<std::int64_t> factCents = CentsOf(facts->amountCents))
      cents = factCents;
    if (!facts->currency.empty()) currency = facts->currency;
  }
  const std::string amount =
      cents ? MoneyText(*cents, currency) : std::string(Field(fields, kPrice));

  std::string row(order.where);
  for (const std::string& column :
       {facts != nullptr && !facts->orderId.empty() ? facts->orderId : std::string("-"), date,
        std::string(Field(fields, kSellerId)),
        MethodName(Field(fields, kMethod), Field(fields, kHolderKind)), amount, BuyerName(fields),
        MaskedNumbers(fields), std::string(Field(fields, kDescription))}) {
    row += '\t';
    row += Shown(column);
  }
  row += '\n';
  return row;
}

std::string CsvHeading() {
  std::string heading;
  for (const std::string_view name : kOrderFieldNames) {
    if (!heading.empty()) heading += ',';
    heading += name;
  }
  return heading + "\r\n";
}

std::string CsvRow(const OrderFields& fields) {
  std::vector<std::string> cells;
  cells.reserve(fields.size());
  for (const std::string_view field : fields) cells.push_back(Cp437ToUtf8(field));
  return CsvLine(cells);
}

std::string JsonObject(const OrderFields& fields) {
  std::string object = "{";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) object += ',';
    AppendJsonString(object, kOrderFieldNames[i]);
    object += ':';
    AppendJsonString(object, Cp437ToUtf8(fields[i]));
  }
  return object + "}";
}

}  // namespace tallypay
