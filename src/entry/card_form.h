// The credit-card path after the field prompts: the card-type menu, the review form and the card
// checks.
#pragma once

#include "doorkit/door.h"
#include "platform/clock.h"
#include "session/purchase.h"
#include "session/session.h"

namespace tallypay {

// The card-type menu: sets PaymentRecord.cardType; Q ends the door (0).
void ChooseCardType(Door& door, Session& session);
// The card's review form; the accepted purchase, the card number cut to its digits.
[[nodiscard]] Purchase CardForm(Door& door, Session& session);
// Sets formError to the message of the last check that fails, or clears it; today decides
// whether the card has expired.
void CheckCardForm(Session& session, const LocalTime& today);

}  // namespace tallypay
