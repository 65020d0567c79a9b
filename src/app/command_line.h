// The program's command line: the verb (a call, --check, --help, --version), the options that say
// where the door's files are, and the door's own parameters (CONFIG [/L | IRQ]).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "text/result.h"

namespace tallypay {

struct CommandLine {
  enum class Verb { call, check, help, version };
  Verb verb = Verb::call;
  // --door-dir: the door's directory (TALLYPAY.DAT, the screens, the logs), for hosts that cannot
  // start a program in a directory of its own.
  std::optional<std::string> doorDirectory = std::nullopt;
  // --drop-dir: the drop-file directory, in place of line 2 of the configuration, so that one
  // configuration serves every node with the host's own placeholder for it.
  std::optional<std::string> dropDirectory = std::nullopt;
  // CONFIG and what follows it, as the door kit reads them.
  std::vector<std::string> parameters = {};
};

// Options ("--name VALUE" or "--name=VALUE") may stand anywhere; before CONFIG an argument that
// starts with "-" is an option too, after it such an argument is the door's own second parameter
// (an interrupt line may be "-1"). A call needs CONFIG, --check exactly CONFIG. The failure is the
// usage error's message.
[[nodiscard]] Result<CommandLine> ParseCommandLine(const std::vector<std::string>& arguments);

// What --help prints.
[[nodiscard]] const char* UsageText();

// The short form printed after a usage error.
[[nodiscard]] const char* UsageSummary();

}  // namespace tallypay
