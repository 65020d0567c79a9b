// The ways a purchase reaches the host's user record (TALLYPAY_ACCOUNT), and the file each one
// writes, so that the start-up and the installation checks agree on them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/door_config.h"
#include "orders/order_desk.h"
#include "session/session.h"
#include "text/result.h"

namespace tallypay {

// One way a purchase reaches the host's user record.
struct AccountChannel {
  enum class Kind { sfdoors, moduser, doorsys, command };
  Kind kind = Kind::sfdoors;
  std::string program;  // command: the program to run

  bool operator==(const AccountChannel&) const = default;
};

struct AccountChannelInfo {
  std::string_view name;  // as TALLYPAY_ACCOUNT spells it; "command:" takes the program after it
  AccountChannel::Kind kind;
  // The file it writes in the drop-file directory; empty for a command, which writes what it
  // likes.
  std::string_view file;
  std::string_view what;  // for messages and the manual
};

// sfdoors SFDOORS.DAT, moduser MODUSER.DAT, doorsys DOOR.SYS, command: a program of the sysop's.
[[nodiscard]] std::span<const AccountChannelInfo> AccountChannelTable();
[[nodiscard]] const AccountChannelInfo& DescribeChannel(AccountChannel::Kind kind);

// A TALLYPAY_ACCOUNT value: names separated by commas, blanks around them ignored; "none" adds
// nothing. Anything else is refused with a message naming it.
[[nodiscard]] Result<std::vector<AccountChannel>> ParseAccountChannels(std::string_view setting);

// Whether the channels name this kind.
[[nodiscard]] bool UsesChannel(const std::vector<AccountChannel>& channels,
                               AccountChannel::Kind kind);

// The channel the host reads a purchase back from, where the door can tell the host: Synchronet
// (settings.underSynchronet) reads DOOR.SYS back for its DOOR.SYS types (type code GAP) and
// MODUSER.DAT for SFDOORS.DAT, CALLINFO.BBS, TRIBBS.SYS, CHAIN.TXT and DOOR32.SYS; for
// DORINFO1.DEF and PCBOARD.SYS it reads files the door does not write. Nothing elsewhere, and
// nothing without a drop file (a local logon).
[[nodiscard]] std::optional<AccountChannel::Kind> HostReadBack(const OrderSettings& settings,
                                                               std::optional<BbsType> type);

// Whether SFDOORS.DAT would be one of the run's channels when it is there: it is named (type
// code SF, or sfdoors in TALLYPAY_ACCOUNT), or TALLYPAY_ACCOUNT is unset under a host that reads
// nothing back of its own.
[[nodiscard]] bool SfDoorsWanted(const OrderSettings& settings, std::optional<BbsType> type,
                                 const std::vector<AccountChannel>& parsed);

// The channels of a run: TALLYPAY_ACCOUNT where it is set; unset, the host's read-back channel,
// else sfdoors when SFDOORS.DAT was read. TALLYPAY_MODUSER=1 adds moduser.
[[nodiscard]] std::vector<AccountChannel> DefaultedChannels(
    const OrderSettings& settings, const std::vector<AccountChannel>& parsed,
    std::optional<BbsType> type, bool sfDoorsRead);

}  // namespace tallypay
