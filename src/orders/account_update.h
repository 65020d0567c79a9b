// The caller's account upgrade: what the host wrote (SFDOORS.DAT where it wrote one for this
// caller), and the bought security level and minutes carried to the host by each channel the
// installation chose: SFDOORS.DAT rewritten, MODUSER.DAT written, or a program of the sysop's.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "doorkit/door.h"
#include "orders/account_channels.h"
#include "session/session.h"

namespace tallypay {

// The account command gets this long before it is ended.
inline constexpr std::chrono::milliseconds kAccountCommandLimit{30000};

// Fills session.sfDoorsLines with every line of the file, whole, and session.userNumber from
// line 1, the user number (empty when the file is empty).
void ParseSfDoors(std::string_view bytes, Session& session);

// True when SFDOORS.DAT names the drop file's caller in its line 2: the user name or the alias
// (hosts write either there), compared ignoring case and trailing blanks.
[[nodiscard]] bool SfDoorsIsTheCallers(const Session& session, const CallerInfo& caller);

// The new SFDOORS.DAT for session's selected item: at least 34 lines, each ending CR LF, every
// line as read but 11 (the level) and 16 (the minutes).
[[nodiscard]] std::string RewriteSfDoorsText(const Session& session);

// SFDOORS.DAT in the drop-file directory, found by exact name first, then ignoring case.
[[nodiscard]] std::filesystem::path SfDoorsPath(Door& door);

// Reads SFDOORS.DAT into the session, or says why it could not.
[[nodiscard]] FileResult<void> ReadSfDoors(Door& door, Session& session);

// Start-up: SFDOORS.DAT where the host wrote one for this caller (required with type code SF, or
// when the sysop lists sfdoors), the user number, the caller's present level, the channels of
// the run, and DOOR.SYS as read for the doorsys channel. What is missing or another caller's is one
// ERROR.LOG line; a file the purchase cannot do without ends the door.
void PrepareAccountUpdate(Door& door, Session& session, const AccountSetting& setting);

// DOOR.SYS with the purchase in the lines Synchronet reads back: line 15 the security level, line
// 42 the minute bank (as read, plus the bought minutes). Every other line and every line end stays
// as the host wrote it. bankMissing: minutes were bought but line 42 holds no bank (the 31-line
// type leaves it empty), so they could not be added.
struct DoorSysRewrite {
  std::string bytes;
  bool bankMissing = false;
};
[[nodiscard]] DoorSysRewrite RewriteDoorSys(const Session& session);

// MODUSER.DAT for hosts that read it back: line 2 the new security level, line 9 the minutes to
// add; a value the item leaves unchanged is left out (an empty line).
[[nodiscard]] std::string ModUserText(const Session& session);

// The account command's environment: TALLYPAY_USER_NUMBER, _USER_NAME, _NODE, _ITEM,
// _DESCRIPTION, _PRICE (as shown, blanks removed), _LEVEL and _MINUTES (whole numbers, empty when
// the purchase leaves them unchanged).
[[nodiscard]] EnvironmentVariables AccountCommandVariables(const CallerInfo& caller,
                                                           const Session& session);

// Carries the selected item's level and minutes to the host by each channel in turn, after the
// order line is on disk. Files are written beside the old ones and renamed over them, so a crash
// never leaves a mix; a write that fails ends the door. A command that fails or overstays is one
// ERROR.LOG line, and the order and the other channels stand.
void UpdateCallerAccount(Door& door, const Session& session);

}  // namespace tallypay
