// The line ERROR.LOG gets for a fatal file problem: the time of day, then the message.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"

namespace tallypay {

// "HH:MM:SS: message" and CR LF.
[[nodiscard]] std::string ErrorLogLine(std::string_view message, const LocalTime& now);

}  // namespace tallypay
