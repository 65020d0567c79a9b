// TALLYPAY.DAT as the door reads it, line by line: the settings of the header and every item's
// columns, with what the door would make of each.
#pragma once

#include <string_view>

#include "app/charge_config.h"
#include "check/findings.h"

namespace tallypay {

inline constexpr std::string_view kChargeConfigName = "TALLYPAY.DAT";

// The door's own reading of the bytes, and the findings about them.
[[nodiscard]] ChargeFileContent CheckChargeConfig(std::string_view bytes, Findings& findings);

}  // namespace tallypay
