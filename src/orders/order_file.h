// Reading the order file back: the file split into lines without ever holding more than one
// bounded line, and each line told apart as a plain order line (25 quoted fields), a sealed
// record, or neither. The merchant's tool reads the door's file through this.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "orders/order_facts.h"

namespace tallypay {

inline constexpr std::size_t kOrderFields = 25;

// The fields of the order line in order, as the merchant's exports name them.
inline constexpr std::array<std::string_view, kOrderFields> kOrderFieldNames = {
    "seller_id",
    "method",
    "price",
    "card_number",
    "day_phone",
    "card_expiry",
    "card_holder",
    "street",
    "city",
    "state",
    "zip_code",
    "country",
    "date",
    "company_name",
    "first_name",
    "last_name",
    "second_first_name",
    "second_last_name",
    "routing_number",
    "check_number",
    "account_number",
    "drivers_licence",
    "social_security_number",
    "holder_kind",
    "description",
};

// Field numbers (1-based) of the fields read by name.
namespace order_field {
inline constexpr std::size_t kSellerId = 1;
inline constexpr std::size_t kMethod = 2;
inline constexpr std::size_t kPrice = 3;
inline constexpr std::size_t kCardNumber = 4;
inline constexpr std::size_t kDayPhone = 5;
inline constexpr std::size_t kCardExpiry = 6;
inline constexpr std::size_t kCardHolder = 7;
inline constexpr std::size_t kStreet = 8;
inline constexpr std::size_t kDate = 13;
inline constexpr std::size_t kCompanyName = 14;
inline constexpr std::size_t kFirstName = 15;
inline constexpr std::size_t kLastName = 16;
inline constexpr std::size_t kSecondFirstName = 17;
inline constexpr std::size_t kSecondLastName = 18;
inline constexpr std::size_t kRoutingNumber = 19;
inline constexpr std::size_t kAccountNumber = 21;
inline constexpr std::size_t kDriversLicence = 22;
inline constexpr std::size_t kSocialSecurity = 23;
inline constexpr std::size_t kHolderKind = 24;
inline constexpr std::size_t kDescription = 25;
}  // namespace order_field

// The longest line kept whole; the door's lines stay far below it. A longer line is reported,
// and only its first part is ever held.
inline constexpr std::size_t kMaxOrderFileLine = 64 * 1024;

struct OrderFileLine {
  std::uint64_t number = 0;  // 1-based
  std::string_view bytes;    // the line as in the file, its line end included
  bool tooLong = false;      // the line went on past kMaxOrderFileLine; the rest was dropped
};

// Splits a file fed in pieces of any size into lines ending at LF.
class OrderFileSplitter {
 public:
  using Take = std::function<void(const OrderFileLine&)>;
  explicit OrderFileSplitter(Take take) : take_(std::move(take)) {}
  void Feed(std::string_view piece);
  // At the end of the file: the last line, when it has no line end.
  void Finish();
  [[nodiscard]] std::uint64_t Lines() const { return number_; }

 private:
  void Emit();
  Take take_;
  std::string line_;
  bool tooLong_ = false;
  std::uint64_t number_ = 0;
};

enum class RecordKind { plain, sealed, bad };

struct OrderRecord {
  RecordKind kind = RecordKind::bad;
  std::array<std::string_view, kOrderFields> fields{};  // plain: views into the line
  std::string box;                                      // sealed: the sealed box's bytes
  int sealedVersion = 0;                                // sealed: 1 the line alone, 2 with facts
  std::optional<OrderFacts> facts;                      // an opened record of version 2
  std::string fault;                                    // bad: what is wrong with the line
};

// A plain order line without its CR LF split into its 25 fields, or why it is none.
[[nodiscard]] OrderRecord SplitOrderLine(std::string_view line);

// What one line of an order file holds.
[[nodiscard]] OrderRecord ReadOrderRecord(const OrderFileLine& line);

// The plain order line a sealed box opened to, checked as a line of its own: one sound order
// line ended by CR LF. A record that opens to anything else is reported, never printed.
[[nodiscard]] OrderRecord ReadOpenedLine(std::string_view plain);

// What a sealed box of the given version opened to: for version 1 as ReadOpenedLine; for version
// 2 one sound order line ended by CR LF, then its facts, which must read (ParseOrderFacts). The
// fields view into plain.
[[nodiscard]] OrderRecord ReadOpenedRecord(std::string_view plain, int sealedVersion);

}  // namespace tallypay
