// The installation's settings: every TALLYPAY_* variable of the door's environment, read once when
// the program starts into one value, of which each room is given its own part. The set-up check
// checks this very value.
#pragma once

#include <optional>
#include <string>

#include "doorkit/kit_settings.h"
#include "orders/checkout_program.h"
#include "orders/order_desk.h"

namespace tallypay {

struct DoorSettings {
  // TALLYPAY_LINK: the caller's link, opened by the program; unset, what the drop file says.
  std::optional<std::string> link;
  // TALLYPAY_CONSOLE: the sysop's console; unset, stdin/stdout in a local logon, else none.
  std::optional<std::string> console;
  KitSettings kit;
  OrderSettings orders;
  CheckoutSettings checkout;
};

// The settings an environment holds. Values are taken as given; each is checked by the room that
// uses it, when the door starts (and by --check).
[[nodiscard]] DoorSettings ReadDoorSettings(const Environment& environment);

}  // namespace tallypay
