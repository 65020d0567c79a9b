// The screens after an accepted purchase was recorded: the bank-draft completion text, the item's
// thank-you screen, and the caller's note to the sysop.
#pragma once

#include <string_view>

#include "doorkit/door.h"
#include "session/purchase.h"
#include "session/session.h"

namespace tallypay {

// The completion text for a bank draft, then the thank-you screen of the item in the caller's
// emulation, each followed by the continuation prompt.
void ShowCompletionScreens(Door& door, const Purchase& purchase, std::string_view emulation);

// Asks whether to leave the sysop a note and reads up to five lines into note, keeping the line
// being typed current in note.typing.
void AskPurchaseNote(Door& door, PurchaseNote& note);

}  // namespace tallypay
