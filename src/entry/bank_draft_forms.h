// The review forms of the three bank drafts and their checks.
#pragma once

#include "doorkit/door.h"
#include "session/purchase.h"
#include "session/session.h"

namespace tallypay {

// Each form's accepted purchase; Q and the error screen end the door (0).
[[nodiscard]] Purchase PersonalCheckForm(Door& door, Session& session);
[[nodiscard]] Purchase CompanyCheckForm(Door& door, Session& session);
[[nodiscard]] Purchase SavingsForm(Door& door, Session& session);
// Set formError to the message of the last check that fails, or clear it.
void CheckPersonalCheckForm(Session& session);
void CheckDraftForm(Session& session);

}  // namespace tallypay
