// The ways a purchase reaches the host's user record (TALLYPAY_ACCOUNT), and the file each one
// writes, so that the start-up and the installation checks agree on them.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// The channels of a run: TALLYPAY_ACCOUNT where it is set, else sfdoors when SFDOORS.DAT was
// read; TALLYPAY_MODUSER=1 adds moduser.
[[nodiscard]] std::vector<AccountChannel> DefaultedChannels(
    const OrderSettings& settings, const std::vector<AccountChannel>& parsed, bool sfDoorsRead);

}  // namespace tallypay
