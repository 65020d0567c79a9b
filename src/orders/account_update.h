// The caller's account upgrade: the host's files as read at start-up, and the bought security
// level and minutes handed to the host by each account channel of the run.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/caller_info.h"
#include "doorkit/door_config.h"
#include "orders/account_channels.h"
#include "orders/order_desk.h"
#include "session/purchase.h"
#include "session/session.h"
#include "text/result.h"

namespace tallypay {

// A command that has not finished its upgrade by then is not going to.
inline constexpr std::chrono::milliseconds kAccountCommandLimit{30000};

// SFDOORS.DAT's content: every line whole, without its line end, and the user number of line 1
// (empty when the file is empty).
struct SfDoorsContent {
  std::vector<std::string> lines;
  LongText userNumber;

  bool operator==(const SfDoorsContent&) const = default;
};
[[nodiscard]] SfDoorsContent ParseSfDoors(std::string_view bytes);

// Whether SFDOORS.DAT (its line 2) names the drop file's caller, by name or alias, ignoring case
// and trailing blanks. A host may leave the file of an earlier call in the node's directory.
[[nodiscard]] bool SfDoorsNamesCaller(const std::vector<std::string>& lines,
                                      const CallerInfo& caller);

// A host file as read at start-up: where it was found and which file it was, so that the
// purchase is written back into that very file or not at all.
struct HostFileRead {
  std::filesystem::path path;
  FileIdentity identity;

  bool operator==(const HostFileRead&) const = default;
};

// Who is calling and what of the host's the upgrade goes back into, settled at start-up.
struct HostAccount {
  CallerInfo caller = {};
  // The kind of drop file read; nothing after a local logon, which reads none.
  std::optional<BbsType> dropFileType = std::nullopt;
  // How a purchase reaches the host, in order; none at all is a choice too.
  std::vector<AccountChannel> channels = {};
  // SFDOORS.DAT as read, when it was there and belongs to this call.
  std::optional<SfDoorsContent> sfDoors = std::nullopt;
  // DOOR.SYS as read, byte for byte, when the purchase is written back into it.
  std::string doorSysBytes = {};
  // Where each was read.
  HostFileRead sfDoorsFile = {};
  HostFileRead doorSysFile = {};
  // The caller's user number: SFDOORS.DAT's line 1, else the drop file's own, else "0".
  LongText userNumber = {};
};

// What a purchase changes: the item's texts, or nothing where the caller's value stays.
struct AccountUpgrade {
  std::optional<std::string> level;    // as the item gives it, blanks included
  std::optional<std::string> minutes;  // as the item gives it, blanks included

  bool operator==(const AccountUpgrade&) const = default;
};

// The item's level and minutes, except the texts that mean "unchanged" ("0  ", "0   ") and a
// level below the caller's present one: a purchase never demotes anybody.
[[nodiscard]] AccountUpgrade BoughtUpgrade(const SaleItem& item, std::int64_t presentLevel);

// The caller's level before the purchase: the drop file's, or SFDOORS.DAT's where that is higher
// (a local logon reads no drop file, and SFDOORS.DAT is what the purchase rewrites).
[[nodiscard]] std::int64_t PresentLevel(const HostAccount& account);

// The new SFDOORS.DAT: at least 34 lines, each ending CR LF, lines 11 and 16 set by the upgrade.
[[nodiscard]] std::string RewriteSfDoorsText(const std::vector<std::string>& lines,
                                             const AccountUpgrade& upgrade);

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

// What an account command is told, in its environment: the purchase, the caller's user number
// and node, the name and (where the drop file has one) the alias. Texts come from the host's and
// the sysop's files, so each control byte (0-31, 127, 128-159: ESC, BEL, DEL, the 8-bit CSI
// 0x9b) and the backslash are written \xNN: nothing a program prints or passes on can drive a
// terminal, and the escapes read back without doubt.
[[nodiscard]] CommandVariables AccountCommandVariables(const HostAccount& account,
                                                       const Purchase& purchase,
                                                       const AccountUpgrade& upgrade);

// SFDOORS.DAT in the drop-file directory, found by exact name first, then ignoring case.
[[nodiscard]] std::filesystem::path SfDoorsPath(const OrderDesk& desk, const CallerInfo& caller);

// At start-up: the run's account channels and the files they need, SFDOORS.DAT among them (with
// the caller's user number). A setting or a file the purchase could not be written back with is
// the failure, the line for ERROR.LOG, so that the door ends before the caller has typed
// anything; a file there that cannot be read throws IoFailure.
[[nodiscard]] Result<HostAccount> PrepareAccountUpdate(const OrderDesk& desk,
                                                       const CallerInfo& caller,
                                                       std::optional<BbsType> dropFileType);

// The files the account channels write anew, each with the name ERROR.LOG gives it (a command
// writes what it likes and has none).
struct AccountFile {
  std::filesystem::path path;
  std::string shownName;    // the drop-file directory as configured, then the file's name
  bool madeByDoor = false;  // MODUSER.DAT: the door's own, never written over another's file
};
// dropDirectory: the drop-file directory as found from the door's directory; dropPath: as
// configured, with its separator.
[[nodiscard]] std::vector<AccountFile> AccountFiles(Files& files,
                                                    const std::filesystem::path& dropDirectory,
                                                    std::string_view dropPath,
                                                    const std::vector<AccountChannel>& channels);

// Whether the purchase could be written back into the file now, found without changing anything.
[[nodiscard]] Result<void, FileFault> CanWriteBack(Files& files, const AccountFile& file);

// Whether each file of the run's account channels could be written now (found without changing
// anything), so that the door ends before the caller fills in a form; the failure is the line for
// ERROR.LOG.
[[nodiscard]] Result<void> CheckAccountFiles(const OrderDesk& desk, const HostAccount& account);

// After the order is on disk: each channel in turn. A channel's file that cannot be written ends
// the door with its error number. A host file that is no longer the one read at start-up (or one
// the door may not write over: a link another user made, a file of other names or another
// owner) is left as it stands, and a command that fails: each is an ERROR.LOG line, and the order
// and the other channels stand.
void UpdateCallerAccount(const OrderDesk& desk, const HostAccount& account,
                         const Purchase& purchase);

}  // namespace tallypay
