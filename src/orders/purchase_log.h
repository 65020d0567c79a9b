// The CHARGE.LOG entry that sums up one purchase for the sysop, with the caller's note.
#pragma once

#include <string>
#include <string_view>

#include "orders/clock_stamp.h"
#include "session/session.h"

namespace tallypay {

// The whole entry for session's selected item, payment method and note, every line ending CR LF.
[[nodiscard]] std::string BuildChargeLogEntry(const Session& session, std::string_view userName,
                                              const ClockStamp& stamp);

}  // namespace tallypay
