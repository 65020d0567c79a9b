// Sessions for the payment forms: the standard door files read in, an item chosen, and payment
// records filled as the prompts would leave them.
#pragma once

#include "doorkit/door.h"
#include "session/session.h"
#include "support/door_fixture.h"

namespace tallypay::testing {

// SFDOORS.DAT and TALLYPAY.DAT of the fixture's door directory read in, item letter chosen, ANSI.
[[nodiscard]] Session LoadedSession(DoorFixture& fixture, Door& door, char letter = 'C');

// Every card field filled, a Visa number typed in groups.
[[nodiscard]] PaymentRecord CardRecord();
// Every bank-draft field filled: a personal check on a joint account, licence as identity.
[[nodiscard]] PaymentRecord CheckRecord();

}  // namespace tallypay::testing
