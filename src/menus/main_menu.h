// The main menu: the sysop's menu screen with its command bar, the extended descriptions, and the
// confirmation of a chosen item before the payment menu.
#pragma once

#include "doorkit/door.h"
#include "orders/online_checkout.h"
#include "session/purchase.h"
#include "session/session.h"

namespace tallypay {

// Loops until the caller has accepted a purchase, which it returns; Q at the bar ends the door
// (exit code 1), as Q and the error screen of a payment form do (0). checkout: online payment,
// for the payment menu (nullptr: none).
[[nodiscard]] Purchase MainMenu(Door& door, Session& session, OnlineCheckout* checkout);

// Shows the selected item with its price and sets purchaseDecision to Y, N or Q.
void ConfirmItem(Door& door, Session& session);

}  // namespace tallypay
