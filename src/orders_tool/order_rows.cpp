// Masking numbers and writing orders as rows, CSV and JSON.
#include "orders_tool/order_rows.h"

#include <cstdio>

#include "text/cp437.h"

namespace tallypay {
namespace {

constexpr std::size_t kAlwaysHidden = 4;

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

std::string MethodName(const OrderFields& fields) {
  const std::string_view method = Field(fields, order_field::kMethod);
  if (method == "P") return "card";
  if (method == "S") return "savings";
  if (method == "C")
    return Field(fields, order_field::kHolderKind) == "B" ? "company check" : "check";
  return std::string(method);
}

// The name the order is in: the card holder's, the company's, or the account holders'.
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

std::string Shown(std::string_view bytes) {
  return Cp437ToUtf8(bytes, true);
}

void AppendJsonString(std::string& out, std::string_view bytes) {
  out += '"';
  for (const char c : Cp437ToUtf8(bytes)) {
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

}  // namespace

std::string MaskCardNumber(std::string_view number) {
  return Masked(number, 6, 4);
}

std::string MaskLastFour(std::string_view number) {
  return Masked(number, 0, 4);
}

std::string ListHeading() {
  return "where\tdate\tseller\tmethod\tamount\tname\tnumbers\titem\n";
}

std::string ListRow(std::string_view where, const OrderFields& fields) {
  using namespace order_field;
  std::string row(where);
  for (const std::string& column :
       {std::string(Field(fields, kDate)), std::string(Field(fields, kSellerId)),
        MethodName(fields), std::string(Field(fields, kPrice)), BuyerName(fields),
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
  std::string row;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) row += ',';
    row += '"';
    for (const char c : Cp437ToUtf8(fields[i])) {
      if (c == '"') row += '"';
      row += c;
    }
    row += '"';
  }
  return row + "\r\n";
}

std::string JsonObject(const OrderFields& fields) {
  std::string object = "{";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) object += ',';
    AppendJsonString(object, kOrderFieldNames[i]);
    object += ':';
    AppendJsonString(object, fields[i]);
  }
  return object + "}";
}

}  // namespace tallypay
