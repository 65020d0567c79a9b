// The payment paths after the field prompts: the card type, the bank entries (routing number,
// account number, identity) and the review forms, which return the accepted purchase.
#pragma once

#include <string_view>

#include "doorkit/door.h"
#include "session/purchase.h"
#include "session/session.h"

namespace tallypay {

// Card path.
void ChooseCardType(Door& door, Session& session);
[[nodiscard]] Purchase CardForm(Door& door, Session& session);
void CheckCardForm(Session& session);

// The review screens' shared pieces.
void FinalHeader(Door& door);
void ReviewLine(Door& door, std::string_view key, std::string_view label, std::string_view value);

// Bank entries.
// 'Y' when the number passes the 3-7-1 check-digit test, else 'N' (also kept in routingCheck).
[[nodiscard]] char CheckRoutingNumber(std::string_view number);
void AskCheckRouting(Door& door, Session& session);
void AskSlipRouting(Door& door, Session& session);
void AskCheckAccount(Door& door, Session& session);
void AskSavingsAccount(Door& door, Session& session);
void AskIdentity(Door& door, Session& session);

// Bank-draft forms.
[[nodiscard]] Purchase PersonalCheckForm(Door& door, Session& session);
[[nodiscard]] Purchase CompanyCheckForm(Door& door, Session& session);
[[nodiscard]] Purchase SavingsForm(Door& door, Session& session);
void CheckPersonalCheckForm(Session& session);
void CheckDraftForm(Session& session);

}  // namespace tallypay
