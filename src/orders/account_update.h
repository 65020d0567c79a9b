// The caller's account upgrade: SFDOORS.DAT as the host wrote it, and the same file with the
// bought security level and minutes written in.
#pragma once

#include <string>
#include <string_view>

#include "session/session.h"

namespace tallypay {

// Fills session.sfDoorsLines with every line of the file, whole, and session.userNumber from
// line 26 (empty when the file is shorter).
void ParseSfDoors(std::string_view bytes, Session& session);

// The new SFDOORS.DAT for session's selected item: at least 34 lines, each ending CR LF.
[[nodiscard]] std::string RewriteSfDoorsText(const Session& session);

}  // namespace tallypay
