// Keys as a screen takes them: upper-cased, and where the screen names the keys it accepts, every
// other key ignored without echo.
#pragma once

#include <string_view>

#include "doorkit/door.h"

namespace tallypay {

// The next key (DoorGetKey), upper-cased.
[[nodiscard]] char ReadUpperKey(Door& door);

// Keys until one, upper-cased, is one of accepted (Enter is "\r"); that one, upper-cased.
[[nodiscard]] char ReadAcceptedKey(Door& door, std::string_view accepted);

}  // namespace tallypay
