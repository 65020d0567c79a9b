// Reading the TALLYPAY_* settings out of the environment.
#include "app/door_settings.h"

namespace tallypay {

DoorSettings ReadDoorSettings(const Environment& environment) {
  auto value = [&](const char* name) { return Variable(environment, name); };
  return DoorSettings{
      .link = value("TALLYPAY_LINK"),
      .console = value("TALLYPAY_CONSOLE"),
      .kit = {.charset = value("TALLYPAY_CHARSET").value_or(""),
              .emulation = value("TALLYPAY_EMULATION").value_or(""),
              .environment = environment},
      .orders = {.accountChannels = value("TALLYPAY_ACCOUNT"),
                 .writeModUser = value("TALLYPAY_MODUSER") == "1",
                 .orderKeyPath = value("TALLYPAY_ORDER_KEY").value_or(""),
                 .underSynchronet = value("SBBSCTRL").has_value(),
                 .currency = value("TALLYPAY_CURRENCY").value_or("USD")},
      .checkout = {.program = value("TALLYPAY_CHECKOUT"),
                   .poll = value("TALLYPAY_CHECKOUT_POLL"),
                   .wait = value("TALLYPAY_CHECKOUT_WAIT")},
  };
}

}  // namespace tallypay
