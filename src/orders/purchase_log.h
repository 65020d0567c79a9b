// The CHARGE.LOG entry that sums up one purchase for the sysop, with the caller's note.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "orders/clock_stamp.h"
#include "session/purchase.h"
#include "session/session.h"

namespace tallypay {

// The note's lines as the log keeps them: those ended with Enter, and after them the line that
// was still being typed when the call ended.
[[nodiscard]] std::array<Text<75>, 5> NoteAsTyped(const PurchaseNote& note);

// The whole entry for the purchase and the note, dated by stamp, every line ending CR LF.
[[nodiscard]] std::string BuildChargeLogEntry(const Purchase& purchase, std::string_view userName,
                                              const ClockStamp& stamp, const PurchaseNote& note);

}  // namespace tallypay
