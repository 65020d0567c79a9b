// The caller's account upgrade: SFDOORS.DAT as the host wrote it, and the same file with the
// bought security level and minutes written in.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/door.h"
#include "session/session.h"

namespace tallypay {

// Fills session.sfDoorsLines with every line of the file, whole, and session.userNumber from
// line 26 (empty when the file is shorter).
void ParseSfDoors(std::string_view bytes, Session& session);

// The new SFDOORS.DAT for session's selected item: at least 34 lines, each ending CR LF.
[[nodiscard]] std::string RewriteSfDoorsText(const Session& session);

// SFDOORS.DAT in the drop-file directory, found by exact name first, then ignoring case.
[[nodiscard]] std::filesystem::path SfDoorsPath(Door& door);

// Reads SFDOORS.DAT into the session at start-up, or says why it could not.
[[nodiscard]] FileResult<void> ReadSfDoors(Door& door, Session& session);

// MODUSER.DAT for hosts that read it back instead of SFDOORS.DAT: line 2 the new security level,
// line 9 the minutes to add; a value the item leaves unchanged is left out (an empty line).
[[nodiscard]] std::string ModUserText(const Session& session);

// The files UpdateCallerAccount writes anew, each with the name ERROR.LOG gives it: SFDOORS.DAT,
// and MODUSER.DAT when the installation asks for it.
struct AccountFile {
  std::filesystem::path path;
  std::string shownName;  // the drop-file directory as configured, then the file's name
};
// dropDirectory: the drop-file directory as found from the door's directory; dropPath: as
// configured, with its separator.
[[nodiscard]] std::vector<AccountFile> AccountFiles(Files& files,
                                                    const std::filesystem::path& dropDirectory,
                                                    std::string_view dropPath, bool writeModUser);
[[nodiscard]] std::vector<AccountFile> AccountFiles(Door& door);

// The line for ERROR.LOG when one of the account files could not be written now (found without
// changing anything), so that the door ends before the caller fills in a form; nothing when all
// can be.
[[nodiscard]] std::optional<std::string> CheckAccountFiles(Door& door);

// Writes the selected item's level and minutes into SFDOORS.DAT (and MODUSER.DAT when the
// installation asks for it): the new file is written beside
// the old one and renamed over it, so a crash never leaves a mix or a truncated file.
void UpdateCallerAccount(Door& door, const Session& session);

}  // namespace tallypay
