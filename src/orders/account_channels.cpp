// TALLYPAY_ACCOUNT's names and the choice of a run's channels.
#include "orders/account_channels.h"

#include <array>
#include <string>

namespace tallypay {

namespace {

constexpr std::string_view kCommandPrefix = "command:";

constexpr std::array kChannels = {
    AccountChannelInfo{"sfdoors", AccountChannel::Kind::sfdoors, "SFDOORS.DAT",
                       "lines 11 and 16 of SFDOORS.DAT"},
    AccountChannelInfo{"moduser", AccountChannel::Kind::moduser, "MODUSER.DAT",
                       "MODUSER.DAT, read back by Synchronet"},
    AccountChannelInfo{"doorsys", AccountChannel::Kind::doorsys, "DOOR.SYS",
                       "lines 15 and 42 of DOOR.SYS, read back by Synchronet"},
    AccountChannelInfo{"command:", AccountChannel::Kind::command, "",
                       "a program of the sysop's, given the purchase in its environment"},
};

}  // namespace

std::span<const AccountChannelInfo> AccountChannelTable() {
  return kChannels;
}

const AccountChannelInfo& DescribeChannel(AccountChannel::Kind kind) {
  for (const AccountChannelInfo& info : kChannels) {
    if (info.kind == kind) return info;
  }
  return kChannels.front();
}

Result<std::vector<AccountChannel>> ParseAccountChannels(std::string_view setting) {
  std::vector<AccountChannel> channels;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = setting.find(',', start);
    const std::string name = TrimBlanks(setting.substr(start, comma - start));
    bool known = name == "none";
    if (name.starts_with(kCommandPrefix)) {
      const std::string program = name.substr(kCommandPrefix.size());
      if (program.empty()) {
        return Failure{"TALLYPAY_ACCOUNT: command: needs the program to run (command:PATH)!"};
      }
      channels.push_back({AccountChannel::Kind::command, program});
      known = true;
    }
    for (const AccountChannelInfo& info : kChannels) {
      if (info.kind != AccountChannel::Kind::command && name == info.name) {
        channels.push_back({info.kind, {}});
        known = true;
      }
    }
    if (!known) {
      return Failure{"TALLYPAY_ACCOUNT: unknown account channel '" + name +
                     "' (sfdoors, moduser, doorsys, command:PATH or none)!"};
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return channels;
}

bool UsesChannel(const std::vector<AccountChannel>& channels, AccountChannel::Kind kind) {
  for (const AccountChannel& channel : channels) {
    if (channel.kind == kind) return true;
  }
  return false;
}

std::optional<AccountChannel::Kind> HostReadBack(const OrderSettings& settings,
                                                 std::optional<BbsType> type) {
  if (!settings.underSynchronet || !type) return std::nullopt;
  switch (*type) {
    case BbsType::gap:
      return AccountChannel::Kind::doorsys;
    case BbsType::sf:
    case BbsType::wc:
    case BbsType::tribbs:
    case BbsType::wwiv:
    case BbsType::door32:
      return AccountChannel::Kind::moduser;
    case BbsType::rbbs:  // Synchronet reads EXITINFO.BBS back
    case BbsType::pcb:   // and USERS.SYS
      return std::nullopt;
  }
  return std::nullopt;
}

bool SfDoorsWanted(const OrderSettings& settings, std::optional<BbsType> type,
                   const std::vector<AccountChannel>& parsed) {
  if (type == BbsType::sf || UsesChannel(parsed, AccountChannel::Kind::sfdoors)) return true;
  return !settings.accountChannels && !settings.underSynchronet;
}

std::vector<AccountChannel> DefaultedChannels(const OrderSettings& settings,
                                              const std::vector<AccountChannel>& parsed,
                                              std::optional<BbsType> type, bool sfDoorsRead) {
  std::vector<AccountChannel> channels = parsed;
  if (!settings.accountChannels) {
    if (const std::optional<AccountChannel::Kind> host = HostReadBack(settings, type)) {
      channels.push_back({*host, {}});
    } else if (sfDoorsRead && !settings.underSynchronet) {
      channels.push_back({AccountChannel::Kind::sfdoors, {}});
    }
  }
  if (settings.writeModUser && !UsesChannel(channels, AccountChannel::Kind::moduser)) {
    channels.push_back({AccountChannel::Kind::moduser, {}});
  }
  return channels;
}

}  // namespace tallypay
