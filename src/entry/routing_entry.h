// The routing-number entries of a check and of a deposit slip, and the check-digit test of the
// nine-digit bank routing number.
#pragma once

#include <string_view>

#include "doorkit/door.h"
#include "session/session.h"

namespace tallypay {

// 'Y' when the number passes the 3-7-1 check-digit test, else 'N' (also kept in routingCheck).
[[nodiscard]] char CheckRoutingNumber(std::string_view number);
void AskCheckRouting(Door& door, Session& session);
void AskSlipRouting(Door& door, Session& session);

}  // namespace tallypay
