// Paying online: the sysop's checkout program makes a payment link, the caller sees it as a QR
// code and as text and pays with a phone or a browser, and the door asks the program every few
// seconds until the payment is paid, over, cancelled with Q, or the wait is up.
#pragma once

#include <optional>

#include "doorkit/door.h"
#include "orders/online_checkout.h"
#include "session/purchase.h"
#include "session/session.h"

namespace tallypay {

// The caller's choice of online payment for the selected item: the purchase once the program
// says paid (method O, its order number and the program's reference); nothing when the caller is
// sent back to the payment-method menu (no link could be made, the payment expired or was
// cancelled, the program failed, the wait ran out). A payment the merchant confirms by hand is
// kept pending, and once the caller is told so, the door ends.
[[nodiscard]] std::optional<Purchase> PayOnline(Door& door, const Session& session,
                                                OnlineCheckout& checkout);

// The longest link the payment screen draws as a QR code; a longer one is shown as text only.
[[nodiscard]] std::size_t LongestQrLink();

// The screen that tells a caller at the start of a visit that a payment made on an earlier one
// has come in and the account is upgraded.
void ShowSettledPayment(Door& door, const Purchase& purchase);

}  // namespace tallypay
