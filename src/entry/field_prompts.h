// The field prompts: each asks for one payment field through its editor and stores the confirmed
// value, cut to the field's width.
#pragma once

#include "doorkit/door.h"
#include "session/session.h"

namespace tallypay {

void AskCardNumber(Door& door, Session& session);
void AskCardExpiry(Door& door, Session& session);
void AskCardHolder(Door& door, Session& session);
void AskStreet(Door& door, Session& session);
void AskCity(Door& door, Session& session);
void AskState(Door& door, Session& session);
void AskZipCode(Door& door, Session& session);
void AskCountry(Door& door, Session& session);
void AskDayPhone(Door& door, Session& session);
void AskCheckFirstName(Door& door, Session& session);
void AskCheckLastName(Door& door, Session& session);
void AskCheckSecondFirstName(Door& door, Session& session);
void AskCheckSecondLastName(Door& door, Session& session);
void AskSlipFirstName(Door& door, Session& session);
void AskSlipLastName(Door& door, Session& session);
void AskSlipSecondFirstName(Door& door, Session& session);
void AskSlipSecondLastName(Door& door, Session& session);
void AskCheckNumber(Door& door, Session& session);
void AskCompanyName(Door& door, Session& session);

}  // namespace tallypay
