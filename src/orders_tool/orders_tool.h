// tallypay-orders, the merchant's tool for the door's order file: keygen, open, list, export and
// verify, run as one call with the command line's arguments.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/files.h"

namespace tallypay {

// Exit codes.
inline constexpr int kToolSound = 0;       // done; every line sound
inline constexpr int kToolBadRecords = 1;  // bad lines, records that did not open
inline constexpr int kToolTrouble = 2;     // usage, a file or key that cannot be read or made

// arguments: the command line after the program name. Data goes to out, messages to err.
[[nodiscard]] int RunOrdersTool(Files& files, std::ostream& out, std::ostream& err,
                                const std::vector<std::string>& arguments);

}  // namespace tallypay
