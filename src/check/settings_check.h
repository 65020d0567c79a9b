// The door's TALLYPAY_* settings, each with its own check: a table, so that a new setting brings
// its check along. A setting of the family the table does not know is reported as unknown.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/door_settings.h"
#include "check/findings.h"
#include "orders/account_channels.h"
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
  // The setting's value as the door holds it; nothing when it is unset.
  std::optional<std::string> (*value)(const DoorSettings& settings);
  // Called with the value when the setting is set.
  void (*check)(const SettingContext& context, std::string_view value, Findings& findings);
};

[[nodiscard]] const std::vector<SettingCheck>& SettingChecks();

// Each setting of the value the door would start with; a TALLYPAY_* variable of its environment
// that the door does not read is reported as unknown.
void CheckSettings(const SettingContext& context, const DoorSettings& settings, Findings& findings);

}  // namespace tallypay
