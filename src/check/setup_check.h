// tallypay --check CONFIG: everything the door would read at a call, read by the door's own
// readers, and whether the files it writes could be written, all without changing anything.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "app/door_settings.h"
#include "check/findings.h"
#include "platform/files.h"

namespace tallypay {

struct SetupCheckInput {
  Files& files;
  std::filesystem::path workDir;  // the door's directory
  std::string configParameter;    // the door configuration file, as the host passes it
  const DoorSettings& settings;   // the settings the door would start with
  // A door32 link would then compete with a host that serves the caller on that terminal.
  bool standardInputIsTerminal = false;
};

[[nodiscard]] Findings RunSetupCheck(const SetupCheckInput& input);

// Prints each finding and the summary; the exit code: 0 without errors, 1 with.
[[nodiscard]] int ReportSetupCheck(const Findings& findings, std::ostream& out);

}  // namespace tallypay
