// An order's fields as the merchant reads them: one masked row for the eye, and the whole fields
// as CSV or JSON for the merchant's import, and the texts every command shares (money, dates,
// text a terminal cannot execute). The order file's text is code page 437; every row here is
// UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orders/order_facts.h"
#include "orders/order_file.h"

namespace tallypay {

using OrderFields = std::array<std::string_view, kOrderFields>;

// A card number shown as its first six and last four characters, the others as '*'. At least
// four characters always stay hidden: a number too short for that shows its last four only, and
// one too short for those shows none.
[[nodiscard]] std::string MaskCardNumber(std::string_view number);
// An account, routing, licence or social security number shown as its last four characters,
// under the same rule.
[[nodiscard]] std::string MaskLastFour(std::string_view number);
// Every field as the ledger keeps it: the secret numbers masked (a card's expiry wholly), the
// rest whole, in UTF-8.
[[nodiscard]] std::array<std::string, kOrderFields> MaskedFields(const OrderFields& fields);

// "card", "check", "company check", "savings" or "online" for a method code and holder kind; an
// unknown code as it stands.
[[nodiscard]] std::string MethodName(std::string_view method, std::string_view holderKind);
// The name the order is in: the card holder's, the company's, or the account holders'.
[[nodiscard]] std::string BuyerName(const OrderFields& fields);
// The masked numbers of an order: "card 411111******1111 account ****5678".
[[nodiscard]] std::string MaskedNumbers(const OrderFields& fields);

// The cents of a price field or an amount_cents fact: digits only, not too many to add up.
[[nodiscard]] std::optional<std::int64_t> CentsOf(std::string_view digits);
// The order line's date (M-D-YYYY) as ISO 8601 (YYYY-MM-DD), or nothing when it is no date.
[[nodiscard]] std::optional<std::string> IsoDate(std::string_view lineDate);
// True for a calendar date written YYYY-MM-DD.
[[nodiscard]] bool IsIsoDate(std::string_view text);

// UTF-8 text as a terminal shows it without being driven by it: control characters (C0, DEL,
// C1) and bytes that are no UTF-8 written as \xNN, backslashes as \x5c.
[[nodiscard]] std::string TerminalText(std::string_view utf8);
// An order line's code page 437 bytes the same way: bytes 128-255 as their UTF-8 characters.
[[nodiscard]] std::string TerminalLine(std::string_view cp437);
// The first byte below 32 or 127 in the bytes, or nothing.
[[nodiscard]] std::optional<std::size_t> ControlByteAt(std::string_view bytes);

// A CSV cell that a spreadsheet would take as a formula (it begins with = + - @, a tab or a CR)
// made inert by a leading apostrophe.
[[nodiscard]] std::string InertCell(std::string text);
// One CSV row of cells: every cell quoted, quotes doubled, made inert, CR LF at the end.
[[nodiscard]] std::string CsvLine(const std::vector<std::string>& cells);
// A JSON string of UTF-8 text, quotes and control characters escaped.
void AppendJsonString(std::string& out, std::string_view utf8);

// One order as the file commands list it.
struct OrderListing {
  std::string_view where;               // FILE:LINE
  const OrderFields* fields = nullptr;  // the order line's
  const OrderFacts* facts = nullptr;    // a sealed record's facts, where it has them
  std::string_view currency;            // for a line without facts
};

// The tab-separated heading of ListRow's columns.
[[nodiscard]] std::string ListHeading();
// where, order number, date, seller, method, amount, name, the masked numbers and the item,
// tab-separated, LF-ended; control characters shown as their PC glyphs, so no field can move the
// terminal.
[[nodiscard]] std::string ListRow(const OrderListing& order);

// The CSV heading (the field names) and one order as a CSV row: every field quoted, quotes
// doubled, cells made inert, CR LF at the end.
[[nodiscard]] std::string CsvHeading();
[[nodiscard]] std::string CsvRow(const OrderFields& fields);

// One order as a JSON object of the 25 named fields, on one line without a line end.
[[nodiscard]] std::string JsonObject(const OrderFields& fields);

}  // namespace tallypay
