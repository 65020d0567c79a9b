// Reading TALLYPAY_ACCOUNT.
#include "orders/account_channels.h"

#include <algorithm>

#include "text/text.h"

namespace tallypay {

namespace {

constexpr std::string_view kCommandPrefix = "COMMAND:";

std::string_view TrimmedEntry(std::string_view entry) {
  const auto first = entry.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = entry.find_last_not_of(" \t");
  return entry.substr(first, last - first + 1);
}

Failure<std::string> Refused(std::string_view why) {
  return Failure{"ERROR: TALLYPAY_ACCOUNT " + std::string(why) + "!"};
}

}  // namespace

Result<AccountSetting> ParseAccountSetting(std::string_view setting, bool modUser) {
  AccountSetting parsed;
  if (setting.empty()) {
    if (modUser) parsed.channels.push_back({AccountChannelKind::moduser, {}});
    return parsed;
  }
  parsed.listed = true;
  bool none = false;
  std::size_t entries = 0;
  for (std::size_t start = 0; start <= setting.size(); ++entries) {
    const std::size_t comma = std::min(setting.find(',', start), setting.size());
    const std::string_view entry = TrimmedEntry(setting.substr(start, comma - start));
    start = comma + 1;
    const std::string upper = UpperCase(entry);
    if (upper == "SFDOORS") {
      parsed.channels.push_back({AccountChannelKind::sfdoors, {}});
    } else if (upper == "MODUSER") {
      parsed.channels.push_back({AccountChannelKind::moduser, {}});
    } else if (upper == "DOORSYS") {
      parsed.channels.push_back({AccountChannelKind::doorsys, {}});
    } else if (upper == "NONE") {
      none = true;
    } else if (upper.starts_with(kCommandPrefix)) {
      const std::string_view program = entry.substr(kCommandPrefix.size());
      if (program.empty()) return Refused("command: names no program");
      parsed.channels.push_back({AccountChannelKind::command, std::string(program)});
    } else {
      return Failure{"ERROR: Unknown TALLYPAY_ACCOUNT channel '" + std::string(entry) + "'!"};
    }
  }
  const bool modUserListed =
      std::any_of(parsed.channels.begin(), parsed.channels.end(),
                  [](const AccountChannel& c) { return c.kind == AccountChannelKind::moduser; });
  if (modUser && !modUserListed) parsed.channels.push_back({AccountChannelKind::moduser, {}});
  if (none && (entries > 1 || modUser)) {
    return Refused(modUser ? "is none, but TALLYPAY_MODUSER=1 asks for moduser"
                           : "lists none with other channels");
  }
  return parsed;
}

std::vector<AccountChannel> ChannelsOfRun(const AccountSetting& setting, bool sfDoorsRead) {
  if (setting.listed) return setting.channels;
  std::vector<AccountChannel> channels;
  if (sfDoorsRead) channels.push_back({AccountChannelKind::sfdoors, {}});
  channels.insert(channels.end(), setting.channels.begin(), setting.channels.end());
  return channels;
}

bool SfDoorsListed(const AccountSetting& setting) {
  return setting.listed &&
         std::any_of(setting.channels.begin(), setting.channels.end(),
                     [](const AccountChannel& c) { return c.kind == AccountChannelKind::sfdoors; });
}

std::vector<std::string_view> FilesWritten(const AccountChannel& channel) {
  switch (channel.kind) {
    case AccountChannelKind::sfdoors:
      return {"SFDOORS.DAT"};
    case AccountChannelKind::moduser:
      return {"MODUSER.DAT"};
    case AccountChannelKind::doorsys:
      return {"DOOR.SYS"};
    case AccountChannelKind::command:
      break;
  }
  return {};
}

std::string ChannelName(const AccountChannel& channel) {
  switch (channel.kind) {
    case AccountChannelKind::sfdoors:
      return "sfdoors";
    case AccountChannelKind::moduser:
      return "moduser";
    case AccountChannelKind::doorsys:
      return "doorsys";
    case AccountChannelKind::command:
      break;
  }
  return "command:" + channel.program;
}

}  // namespace tallypay
