// Whether terminfo knows a terminal type, found out without writing to the terminal or changing
// its settings.
#pragma once

#include <string>

namespace tallypay {

// fd: the terminal the type is for (its size is asked, nothing is written to it).
[[nodiscard]] bool KnownTerminalType(const std::string& type, int fd);

}  // namespace tallypay
