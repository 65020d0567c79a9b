// tallypay-orders, the merchant's tool for the door's order file and the merchant's ledger:
// keygen, open, list, export, verify, and import, status, pending, show, report and revoke-list
// on the ledger, run as one call with the command line's arguments.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files.h"

namespace tallypay {

// Exit codes.
inline constexpr int kToolSound = 0;       // done; every line sound
inline constexpr int kToolBadRecords = 1;  // bad lines, records that did not open
inline constexpr int kToolTrouble = 2;     // usage, a file, key or ledger that cannot be used

// What the tool takes from the world besides files and streams.
struct ToolSurroundings {
  // An environment variable's value (TALLYPAY_LEDGER), or nothing.
  std::function<std::optional<std::string>(const std::string& name)> environment;
  // The time now, ISO 8601 with the zone's offset: 2027-01-02T12:42:53+01:00.
  std::function<std::string()> now;
};

// arguments: the command line after the program name. Data goes to out, messages to err.
[[nodiscard]] int RunOrdersTool(Files& files, const ToolSurroundings& surroundings,
                                std::ostream& out, std::ostream& err,
                                const std::vector<std::string>& arguments);
// The same with no environment, the clock at the start of 1970.
[[nodiscard]] int RunOrdersTool(Files& files, std::ostream& out, std::ostream& err,
                                const std::vector<std::string>& arguments);

}  // namespace tallypay
