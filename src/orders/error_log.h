// The line ERROR.LOG gets for a fatal file problem: the time of day, then the message.
#pragma once

#include <string>
#include <string_view>

#include "doorkit/door.h"
#include "platform/clock.h"

namespace tallypay {

// "HH:MM:SS: message" and CR LF.
[[nodiscard]] std::string ErrorLogLine(std::string_view message, const LocalTime& now);

// Appends one line to ERROR.LOG in the door's directory, creating it when missing. A log that
// cannot be written ends the door with the error number.
void LogError(Door& door, std::string_view message);

// Ends the door on a set-up problem of the order logic found at start-up, before the caller types
// anything: one line in ERROR.LOG, or, when ERROR.LOG cannot take it either, the message on the
// sysop's screen and stderr. Exit code 0 either way: nothing was lost.
[[noreturn]] void EndOnStartupProblem(Door& door, std::string_view message);

}  // namespace tallypay
