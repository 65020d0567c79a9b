// The caller's account upgrade: the host's files as read at start-up, and the bought security
// level and minutes handed to the host by each account channel of the run.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/door.h"
#include "session/session.h"

namespace tallypay {

// A command that has not finished its upgrade by then is not going to.
inline constexpr std::chrono::milliseconds kAccountCommandLimit{30000};

// Fills session.sfDoorsLines with every line of the file, whole, and session.userNumber from
// line 1, the layout's user number (empty when the file is empty).
void ParseSfDoors(std::string_view bytes, Session& session);

// Whether SFDOORS.DAT (its line 2) names the drop file's caller, by name or alias, ignoring case
// and trailing blanks. A host may leave the file of an earlier call in the node's directory.
[[nodiscard]] bool SfDoorsNamesCaller(const std::vector<std::string>& lines,
                                      const CallerInfo& caller);

// What a purchase changes: the item's texts, or nothing where the caller's value stays.
struct AccountUpgrade {
  std::optional<std::string> level;    // as the item gives it, blanks included
  std::optional<std::string> minutes;  // as the item gives it, blanks included
};

// The item's level and minutes, except the texts that mean "unchanged" ("0  ", "0   ") and a
// level below the caller's present one: a purchase never demotes anybody.
[[nodiscard]] AccountUpgrade BoughtUpgrade(const SaleItem& item, std::int64_t presentLevel);

// The new SFDOORS.DAT: at least 34 lines, each ending CR LF, lines 11 and 16 set by the upgrade.
[[nodiscard]] std::string RewriteSfDoorsText(const Session& session, const AccountUpgrade& upgrade);

// MODUSER.DAT: line 2 the new security level, line 9 the minutes to add; what the upgrade leaves
// unchanged is an empty line.
[[nodiscard]] std::string ModUserText(const AccountUpgrade& upgrade);

// DOOR.SYS with line 15 the new level and line 42 (the minute bank) what it held plus the bought
// minutes; every other byte, line ends included, as the host wrote it. problem says what could
// not be written (the file has no line 42, or it holds no number).
struct DoorSysRewrite {
  std::string text;
  std::string problem;
};
[[nodiscard]] DoorSysRewrite RewriteDoorSysText(std::string_view bytes,
                                                const AccountUpgrade& upgrade);

// What an account command is told, in its environment.
[[nodiscard]] CommandVariables AccountCommandVariables(const CallerInfo& caller,
                                                       const Session& session,
                                                       const AccountUpgrade& upgrade);

// SFDOORS.DAT in the drop-file directory, found by exact name first, then ignoring case.
[[nodiscard]] std::filesystem::path SfDoorsPath(Door& door);

// At start-up: the run's account channels and the files they need, SFDOORS.DAT among them (with
// the caller's user number). A setting or a file the purchase could not be written back with ends
// the door with its ERROR.LOG line, before the caller has typed anything.
void PrepareAccountUpdate(Door& door, Session& session);

// The files the account channels write anew, each with the name ERROR.LOG gives it (a command
// writes what it likes and has none).
struct AccountFile {
  std::filesystem::path path;
  std::string shownName;  // the drop-file directory as configured, then the file's name
};
// dropDirectory: the drop-file directory as found from the door's directory; dropPath: as
// configured, with its separator.
[[nodiscard]] std::vector<AccountFile> AccountFiles(Files& files,
                                                    const std::filesystem::path& dropDirectory,
                                                    std::string_view dropPath,
                                                    const std::vector<AccountChannel>& channels);

// The line for ERROR.LOG when a file of the run's account channels could not be written now
// (found without changing anything), so that the door ends before the caller fills in a form;
// nothing when all can be.
[[nodiscard]] std::optional<std::string> CheckAccountFiles(Door& door, const Session& session);

// After the order is on disk: each channel in turn. A channel's file that cannot be written ends
// the door with its error number; a command that fails is an ERROR.LOG line, and the order and
// the other channels stand.
void UpdateCallerAccount(Door& door, const Session& session);

}  // namespace tallypay
