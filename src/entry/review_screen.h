// What the card form and the three bank-draft forms share beyond the heading and the review
// lines: the command line, the error screen and the accept sequence.
#pragma once

#include <string_view>

#include "doorkit/door.h"
#include "session/session.h"

namespace tallypay {

// The form's command line, without line end; keys names the edit keys ("1-0", "A-L").
void FormCommandLine(Door& door, std::string_view keys);

// The card form's error screen ends in yellow on grey with one more empty line; the bank-draft
// forms' keeps the colour of the command line.
enum class ErrorScreenEnd { cardForm, draftForm };

// S on a form whose check failed: formError and the try-again text, then the door ends (0).
[[noreturn]] void FormErrorScreen(Door& door, const Session& session, ErrorScreenEnd end);

// S on a form that passed: the order line, the account upgrade and the completion screens, then
// the door ends (0). A failure after the order line was written leaves that line standing.
[[noreturn]] void AcceptPurchase(Door& door, Session& session);

}  // namespace tallypay
