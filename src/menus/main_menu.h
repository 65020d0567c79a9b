// The main menu: the sysop's menu screen with its command bar, the extended descriptions, and the
// confirmation of a chosen item before the payment menu.
#pragma once

#include "doorkit/door.h"
#include "session/session.h"

namespace tallypay {

// Loops until the door ends: Q at the bar (exit code 1) or the end of a payment form.
[[noreturn]] void MainMenu(Door& door, Session& session);

// Shows the selected item with its price and sets purchaseDecision to Y, N or Q.
void ConfirmItem(Door& door, Session& session);

}  // namespace tallypay
