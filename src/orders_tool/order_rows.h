// An order's fields as the merchant reads them: one masked row for the eye, and the whole fields
// as CSV or JSON for the merchant's import. The order file's text is code page 437; every row
// here is UTF-8.
#pragma once

#include <array>
#include <string>
#include <string_view>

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

// The tab-separated heading of ListRow's columns.
[[nodiscard]] std::string ListHeading();
// where, date, seller, method, amount, name, the masked numbers and the item, tab-separated,
// LF-ended; control characters shown as their PC glyphs, so no field can move the terminal.
[[nodiscard]] std::string ListRow(std::string_view where, const OrderFields& fields);

// The CSV heading (the field names) and one order as a CSV row: every field quoted, quotes
// doubled, CR LF at the end.
[[nodiscard]] std::string CsvHeading();
[[nodiscard]] std::string CsvRow(const OrderFields& fields);

// One order as a JSON object of the 25 named fields, on one line without a line end.
[[nodiscard]] std::string JsonObject(const OrderFields& fields);

}  // namespace tallypay
