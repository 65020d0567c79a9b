// The order line: one accepted purchase as 25 quoted, comma-separated fields, appended to the
// order file the sysop hands to the merchant.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "orders/clock_stamp.h"
#include "orders/order_desk.h"
#include "orders/sealed_record.h"
#include "platform/files.h"
#include "session/purchase.h"
#include "session/session.h"
#include "text/result.h"

namespace tallypay {

// Reduces PaymentRecord.cardNumber to what is left without hyphens, blanks, backslashes, slashes
// and underscores.
void CleanCardNumber(PaymentRecord& record);

// The order line's price field: the configured price without its blanks, point and dollar sign
// ("  25.00" is 2500).
[[nodiscard]] std::string OrderLinePrice(std::string_view price);

// The order line for the purchase, with the seller's id first, dated by stamp, CR LF included.
[[nodiscard]] std::string BuildOrderLine(const Purchase& purchase, std::string_view sellerId,
                                         const ClockStamp& stamp);

// The merchant's public key from its key file, or what is wrong with the file, in capitals
// ("IS NOT A PUBLIC ORDER KEY").
[[nodiscard]] Result<OrderKeyBytes> ReadOrderKey(Files& files, const std::filesystem::path& path);

// The merchant's public key (TALLYPAY_ORDER_KEY, relative to the door's directory) when one is
// set, nothing for plain order lines. The failure is the line for ERROR.LOG: the file is missing,
// unreadable or not a public key.
[[nodiscard]] Result<std::optional<OrderKeyBytes>> LoadOrderKey(const OrderDesk& desk);

// Whether the order file could be appended to now (an existing file that may not be written, a
// missing one whose directory takes no new file; found without creating or changing anything),
// so that the door ends before the caller fills in a form. The failure is the line for ERROR.LOG.
[[nodiscard]] Result<void> CheckOrderFile(const OrderDesk& desk, const ChargeConfig& chargeConfig);

}  // namespace tallypay
