// The account-number entries of a check and of a savings account, and the identity entry.
#pragma once

#include "doorkit/door.h"
#include "session/session.h"

namespace tallypay {

void AskCheckAccount(Door& door, Session& session);
void AskSavingsAccount(Door& door, Session& session);
// A driver's licence (state and number) or a social security number.
void AskIdentity(Door& door, Session& session);

}  // namespace tallypay
