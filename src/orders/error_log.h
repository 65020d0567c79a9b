// ERROR.LOG: one line for each fatal file problem, the time of day, then the message.
#pragma once

#include <string>
#include <string_view>

#include "orders/order_desk.h"
#include "platform/clock.h"

namespace tallypay {

// "HH:MM:SS: message" and CR LF.
[[nodiscard]] std::string ErrorLogLine(std::string_view message, const LocalTime& now);

// Appends one line to ERROR.LOG in the door's directory, creating it when missing. A log that
// cannot be written throws IoFailure, which ends the door with the error number.
void LogError(const OrderDesk& desk, std::string_view message);

}  // namespace tallypay
