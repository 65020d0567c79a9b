// The built-in title screens shown before the main menu, one per emulation.
#pragma once

#include "doorkit/door.h"
#include "session/session.h"

namespace tallypay {

void IntroRip(Door& door);
void IntroAnsi(Door& door);
void IntroAscii(Door& door);

// None when the configuration says exactly "BYPASS"; otherwise the one for the caller's emulation.
void ShowIntro(Door& door, Session& session);

}  // namespace tallypay
