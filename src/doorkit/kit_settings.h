// The door kit's part of the installation's settings, read once from the door's environment when
// the program starts.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace tallypay {

// The environment as the door started with it: every variable, NAME to value.
using Environment = std::map<std::string, std::string>;

// A variable's value, nothing when it is unset or empty (a host that blanks a variable means it
// unset).
[[nodiscard]] inline std::optional<std::string> Variable(const Environment& environment,
                                                         const std::string& name) {
  const auto found = environment.find(name);
  if (found == environment.end() || found->second.empty()) return std::nullopt;
  return found->second;
}

struct KitSettings {
  // TALLYPAY_CHARSET as given: the caller's character set; empty for the default, cp437.
  std::string charset;
  // TALLYPAY_EMULATION as given: the caller's emulation as the host knows it; empty, the
  // terminal is asked.
  std::string emulation;
  // The whole environment: line 2 of the door configuration may name the variable that holds
  // the drop-file directory ($SBBSNODE).
  Environment environment;
  // --drop-dir as given: the drop-file directory in place of line 2 of the configuration.
  std::optional<std::string> dropDirectory = std::nullopt;
};

}  // namespace tallypay
