// tallypay --check CONFIG: everything the door would read at a call, read by the door's own
// readers, and whether the files it writes could be written, all without changing anything.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "check/findings.h"
#include "platform/files.h"

namespace tallypay {

struct SetupCheckInput {
  Files& files;
  std::filesystem::path workDir;  // the door's directory
  std::string configParameter;    // the door configuration file, as the host passes it
  // The environment the check runs in, whole: the door's settings and the host's variables.
  std::map<std::string, std::string> environment;
  std::optional<std::string> dropDirectory = std::nullopt;  // --drop-dir as given
  // A door32 link would then compete with a host that serves the caller on that terminal.
  bool standardInputIsTerminal = false;
};

[[nodiscard]] Findings RunSetupCheck(const SetupCheckInput& input);

// Prints each finding and the summary; the exit code: 0 without errors, 1 with.
[[nodiscard]] int ReportSetupCheck(const Findings& findings, std::ostream& out);

}  // namespace tallypay
