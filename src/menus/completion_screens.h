// The screens after an accepted purchase was recorded: the bank-draft completion text (the
// sysop's BANKDONE screen, else the door's own), the item's thank-you screen, and the caller's
// note to the sysop.
#pragma once

#include <string_view>

#include "doorkit/door.h"
#include "session/purchase.h"
#include "session/session.h"

namespace tallypay {

// The sysop's screen that replaces the door's own completion text for a bank draft, with the
// emulation as extension: the door adds its continuation prompt below it.
inline constexpr std::string_view kBankDraftCompletionScreen = "BANKDONE";

// The completion text for a bank draft, then the thank-you screen of the item in the caller's
// emulation, each followed by the continuation prompt.
void ShowCompletionScreens(Door& door, const Purchase& purchase, std::string_view emulation);

// Asks whether to leave the sysop a note and reads up to five lines into note, keeping the line
// being typed current in note.typing. The purchase's order number, when it has one, heads the
// question's screen.
void AskPurchaseNote(Door& door, PurchaseNote& note, std::string_view orderNumber = {});

}  // namespace tallypay
