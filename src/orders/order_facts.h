// The facts of one purchase that the order line itself does not carry (its order number, time,
// node and buyer's account, what was granted, the amount as money), as the text sealed beside the
// line; the order number and the price as the door, --check and the merchant's tool read them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/random.h"
#include "text/result.h"

namespace tallypay {

// Every member has its initializer, so that designated initializers may leave facts out.
struct OrderFacts {
  std::string orderId{};     // XXXXX-XXXXX (NewOrderNumber)
  std::string time{};        // ISO 8601 with the zone's offset: 2027-01-02T12:42:53+00:00
  std::string node{};        // the node number
  std::string userNumber{};  // the caller's account number in the host
  std::string userName{};    // the drop file's user name and alias, code page 437
  std::string userAlias{};
  std::string item{};         // the menu letter
  std::string level{};        // the level granted; empty when the purchase leaves it unchanged
  std::string minutes{};      // the minutes granted; empty when the purchase leaves them unchanged
  std::string method{};       // P card, C check, S savings, O online
  std::string amountCents{};  // whole cents, e.g. 2500
  std::string currency{};     // e.g. USD
  std::string reference{};    // the online processor's reference; empty for the door's own forms

  bool operator==(const OrderFacts&) const = default;
};

// The facts as lines "name=value" CR LF in a fixed order: order_id, time, node, user_number,
// user_name, user_alias, item, level, minutes, method, amount_cents, currency, then reference
// only when it is not empty. In a value, bytes below 32, 127 and the backslash are written as
// \xNN (two hex digits); every other byte, code page 437 ones included, stands as it is.
[[nodiscard]] std::string OrderFactsText(const OrderFacts& facts);

// The facts of such lines. Names it does not know are passed over, so that a newer door's facts
// still read; a line without "=" or its CR LF, a raw control byte, a bad escape or a known name
// given twice is refused. A name that is missing leaves its fact empty.
[[nodiscard]] Result<OrderFacts> ParseOrderFacts(std::string_view text);

// The amount of a TALLYPAY.DAT price written as dollars and cents ("  25.00", "$25.00",
// " 5.00": blanks around it, one "$" before the digits), in cents; nothing for any other form
// ("15", "15.001", "  $5", "", "1.5").
[[nodiscard]] std::optional<std::int64_t> PriceCents(std::string_view price);

// Whether text is a currency's code as ISO 4217 writes it: three capital letters (USD, EUR).
[[nodiscard]] bool IsCurrencyCode(std::string_view text);

// An amount of cents as decimal money with its currency: "15.00 USD" (no currency: "15.00").
[[nodiscard]] std::string MoneyText(std::int64_t cents, std::string_view currency = {});

// The symbols of order numbers: no 0/O, no 1/I/L, so one read aloud or typed is never mistaken.
inline constexpr std::string_view kOrderNumberSymbols = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";

// A new order number, ten random symbols (more than 49 bits) as XXXXX-XXXXX: unique across nodes
// and machines without any shared counter. Throws IoFailure when the system gives no randomness.
[[nodiscard]] std::string NewOrderNumber(Random& random);

// True for the form NewOrderNumber makes (capitals only).
[[nodiscard]] bool IsOrderNumber(std::string_view text);

}  // namespace tallypay
