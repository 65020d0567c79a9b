// The door's TALLYPAY_* settings, each with its own check: a table, so that a new setting brings
// its check along. A setting of the family the table does not know is reported as unknown.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "check/findings.h"
#include "platform/files.h"
#include "session/session.h"

namespace tallypay {

struct SettingContext {
  Files& files;
  std::filesystem::path workDir;     // relative paths in settings start here, as in the door
  const ItemTable* items = nullptr;  // TALLYPAY.DAT's items, when it could be read
  // The run's account channels as the door would make them, when the drop-file directory is
  // known; otherwise they are taken from the settings alone.
  const std::vector<AccountChannel>* channels = nullptr;
};

struct SettingCheck {
  std::string_view name;
  // Called with the value when the setting is set and not empty.
  void (*check)(const SettingContext& context, std::string_view value, Findings& findings);
};

[[nodiscard]] const std::vector<SettingCheck>& SettingChecks();

// environment: the door's environment, NAME to value.
void CheckSettings(const SettingContext& context,
                   const std::map<std::string, std::string>& environment, Findings& findings);

}  // namespace tallypay
