// The order line: one accepted purchase as 25 quoted, comma-separated fields, appended to the
// order file the sysop hands to the merchant.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "doorkit/door.h"
#include "orders/clock_stamp.h"
#include "orders/sealed_record.h"
#include "platform/files.h"
#include "session/session.h"
#include "text/result.h"

namespace tallypay {

// Reduces PaymentRecord.cardNumber to what is left without hyphens, blanks, backslashes, slashes
// and underscores.
void CleanCardNumber(PaymentRecord& record);

// The order line for session's selected item and payment record, dated by stamp, CR LF included.
[[nodiscard]] std::string BuildOrderLine(const Session& session, const ClockStamp& stamp);

// The merchant's public key from its key file, or what is wrong with the file, in capitals
// ("IS NOT A PUBLIC ORDER KEY").
[[nodiscard]] Result<OrderKeyBytes> ReadOrderKey(Files& files, const std::filesystem::path& path);

// Loads the merchant's public key (TALLYPAY_ORDER_KEY, relative to the door's directory) into the
// session when one is set. The line for ERROR.LOG when the file is missing, unreadable or not a
// public key; nothing when orders can be written.
[[nodiscard]] std::optional<std::string> LoadOrderKey(Door& door, Session& session);

// The line for ERROR.LOG when the order file could not be appended to now (an existing file that
// may not be written, a missing one whose directory takes no new file; found without creating or
// changing anything), so that the door ends before the caller fills in a form; nothing when it
// can be.
[[nodiscard]] std::optional<std::string> CheckOrderFile(Door& door, const Session& session);

// Appends the order line, sealed when the session holds a key, to the order file named in
// TALLYPAY.DAT (created owner-only when missing, never truncated, one write under a record lock,
// flushed to disk before the account is touched) and returns the second clock reading, whose date
// the purchase log carries. Notes in the session whether others than the file's owner may read
// it.
[[nodiscard]] ClockStamp WriteOrderRecord(Door& door, Session& session);

}  // namespace tallypay
