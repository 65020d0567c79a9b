// The payment-method menu: the sysop's TRANS screen, the notices, the readiness question, and
// each method's entries in their fixed order up to its review form.
#pragma once

#include <optional>
#include <string_view>

#include "doorkit/door.h"
#include "orders/online_checkout.h"
#include "session/purchase.h"
#include "session/session.h"

namespace tallypay {

// The purchase the caller accepted on a review form, or paid online; nothing (purchaseDecision N)
// when the caller leaves before one. Q and the error screen of a form end the door. checkout:
// online payment, offered as the fifth way to pay when it is set up; nullptr or not offered, the
// menu is the four ways of the forms alone.
[[nodiscard]] std::optional<Purchase> PaymentMenu(Door& door, Session& session,
                                                  OnlineCheckout* checkout);

// The sysop's screens that replace the door's own notices, with the emulation as extension: the
// door adds its continuation prompt below them.
inline constexpr std::string_view kCardNoticeScreen = "CARDNOTE";
inline constexpr std::string_view kBankDraftNoticeScreen = "BANKNOTE";

// The card notice; returns after one key.
void CardNotice(Door& door, const Session& session);
// The bank-draft notice; returns after the continuation prompt.
void BankDraftNotice(Door& door, const Session& session);
// Draws the readiness question; the caller of AskReady reads the answer.
void AskReady(Door& door);

}  // namespace tallypay
