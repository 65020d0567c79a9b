// The last step of every accepted purchase: the bank-draft completion text, the item's thank-you
// screen, the caller's note to the sysop and the CHARGE.LOG entry.
#pragma once

#include "doorkit/door.h"
#include "orders/clock_stamp.h"
#include "session/session.h"

namespace tallypay {

// stamp: the clock reading taken after the order line was written; the log carries its date.
void CompletePurchase(Door& door, Session& session, const ClockStamp& stamp);
void AskPurchaseNote(Door& door, Session& session);

}  // namespace tallypay
