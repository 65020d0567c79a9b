// TALLYPAY_ACCOUNT: the ways a bought level and minutes reach the host, and the files each one
// writes, for the start-up checks of an installation.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "session/session.h"
#include "text/result.h"

namespace tallypay {

// The installation's choice: the channels as listed, or nothing listed (the setting unset).
struct AccountSetting {
  bool listed = false;
  std::vector<AccountChannel> channels;  // empty with "none"
};

// TALLYPAY_ACCOUNT as set (empty: unset), a comma-separated list of sfdoors, moduser, doorsys,
// command:PATH, or none alone; names are taken in either case, blanks around an entry are
// ignored. modUser: TALLYPAY_MODUSER=1, another way to ask for moduser. An entry that names no
// channel is a failure naming it.
[[nodiscard]] Result<AccountSetting> ParseAccountSetting(std::string_view setting, bool modUser);

// The channels of a run: the listed ones; nothing listed, sfdoors when SFDOORS.DAT was read for
// this caller and none otherwise, with moduser where TALLYPAY_MODUSER=1 asks for it.
[[nodiscard]] std::vector<AccountChannel> ChannelsOfRun(const AccountSetting& setting,
                                                        bool sfDoorsRead);

// True when the sysop listed sfdoors: SFDOORS.DAT must then be there, as with type code SF.
[[nodiscard]] bool SfDoorsListed(const AccountSetting& setting);

// The files a channel writes in the drop-file directory (none for a command).
[[nodiscard]] std::vector<std::string_view> FilesWritten(const AccountChannel& channel);

// The name of a channel as TALLYPAY_ACCOUNT spells it ("command:/srv/bbs/upgrade").
[[nodiscard]] std::string ChannelName(const AccountChannel& channel);

}  // namespace tallypay
