// The payment-method menu: the sysop's TRANS screen, the notices, the readiness question, and
// each method's entries in their fixed order up to its review form.
#pragma once

#include <optional>

#include "doorkit/door.h"
#include "session/purchase.h"
#include "session/session.h"

namespace tallypay {

// The purchase the caller accepted on a review form; nothing (purchaseDecision N) when the caller
// leaves before one. Q and the error screen of a form end the door.
[[nodiscard]] std::optional<Purchase> PaymentMenu(Door& door, Session& session);

// The card notice; returns after one key.
void CardNotice(Door& door);
// The bank-draft notice; returns after the continuation prompt.
void BankDraftNotice(Door& door);
// Draws the readiness question; the caller of AskReady reads the answer.
void AskReady(Door& door);

}  // namespace tallypay
