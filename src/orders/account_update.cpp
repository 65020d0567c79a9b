// Reading SFDOORS.DAT, and carrying a purchase to the host. SFDOORS.DAT goes back with lines 11
// and 16 set and every other line as the host wrote it, so nothing of the host's is lost.
#include "orders/account_update.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "doorkit/door_files.h"
#include "doorkit/host_text.h"
#include "orders/error_log.h"

namespace tallypay {
namespace {

constexpr std::size_t kMinimumLines = 34;
constexpr std::size_t kUserNumberLine = 1;
constexpr std::size_t kUserNameLine = 2;
constexpr std::size_t kSecurityLevelLine = 11;
constexpr std::size_t kMinutesLine = 16;

// An item's texts that mean "leave the caller's value as it is".
constexpr std::string_view kUnchangedLevel = "0  ";
constexpr std::string_view kUnchangedMinutes = "0   ";

// A text that is a whole number and nothing else, blanks around it allowed.
std::optional<std::int64_t> WholeNumber(std::string_view text) {
  const std::string trimmed = TrimBlanks(text);
  if (trimmed.empty() || trimmed.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : trimmed) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

const SaleItem& Bought(const Session& session) {
  return session.itemTable.Item(session.selectedItem);
}

// A level below the caller's present one is never applied: a sysop who buys a cheaper item
// keeps the sysop's level.
bool LevelChanges(const Session& session) {
  const SaleItem& item = Bought(session);
  if (item.securityLevel == kUnchangedLevel) return false;
  const std::optional<std::int64_t> level = WholeNumber(item.securityLevel.View());
  return !level || *level >= session.presentLevel;
}

bool MinutesChange(const Session& session) {
  return Bought(session).minutes != kUnchangedMinutes;
}

// The number a program is given: a whole number without blanks, or empty.
std::string NumberOrEmpty(bool changes, std::string_view text) {
  const std::optional<std::int64_t> number = changes ? WholeNumber(text) : std::nullopt;
  return number ? std::to_string(*number) : std::string();
}

// Lower case with the trailing blanks gone, for comparing names.
std::string Comparable(std::string_view name) {
  std::string text(name.substr(0, name.find_last_not_of(' ') + 1));
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

void ParseSfDoors(std::string_view bytes, Session& session) {
  session.sfDoorsLines = SplitHostLines(bytes);
  session.userNumber.Clear();
  if (!session.sfDoorsLines.empty()) session.userNumber = session.sfDoorsLines[kUserNumberLine - 1];
}

bool SfDoorsIsTheCallers(const Session& session, const CallerInfo& caller) {
  const std::string named = Comparable(session.sfDoorsLines.size() >= kUserNameLine
                                           ? session.sfDoorsLines[kUserNameLine - 1]
                                           : std::string());
  return named == Comparable(caller.userName.View()) || named == Comparable(caller.alias.View());
}

std::string RewriteSfDoorsText(const Session& session) {
  const SaleItem& item = Bought(session);
  std::vector<std::string> lines = session.sfDoorsLines;
  if (lines.size() < kMinimumLines) lines.resize(kMinimumLines);

  // The item's texts go in unaltered, blanks included.
  if (LevelChanges(session)) lines[kSecurityLevelLine - 1] = item.securityLevel.Str();
  if (MinutesChange(session)) lines[kMinutesLine - 1] = item.minutes.Str();

  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::filesystem::path SfDoorsPath(Door& door) {
  return door.FileSystem().Locate(door.ConfiguredPath(door.Caller().dropPath), "SFDOORS.DAT");
}

FileResult<void> ReadSfDoors(Door& door, Session& session) {
  const FileResult<std::string> content =
      door.FileSystem().ReadWhole(SfDoorsPath(door), kTextFileLimit);
  if (!content) return content.AsFailure();
  ParseSfDoors(*content, session);
  return {};
}

void PrepareAccountUpdate(Door& door, Session& session, const AccountSetting& setting) {
  const std::optional<BbsType> type = door.HostType();
  // SF's own drop file, one the sysop asked to be rewritten, or (in a local logon under a type
  // code the door does not know) the file the door has always needed.
  const bool required = type == BbsType::sf || !type || SfDoorsListed(setting);
  const FileResult<void> read = ReadSfDoors(door, session);
  if (!read && read.Error().kind != FileFaultKind::notOpened) {
    EndOnUnreadableFile(door, read.Error());
  }
  bool usable = static_cast<bool>(read);
  // Hosts remove only the drop file they are about to write: an SFDOORS.DAT beside another
  // type's drop file may be left from an earlier caller's run, and must not be rewritten.
  if (usable && type != BbsType::sf && !door.LocalLogonAsked() &&
      !SfDoorsIsTheCallers(session, door.Caller())) {
    LogError(door, door.Caller().dropPath.Str() + SfDoorsPath(door).filename().string() +
                       " NOT USED: LINE 2 NAMES ANOTHER CALLER THAN " +
                       door.Caller().userName.Str() + "!");
    if (required) EndDoor(0);
    usable = false;
  }
  if (!read && required) {
    LogError(door, door.Caller().dropPath.Str() + "SFDOORS.DAT NOT FOUND!");
    EndDoor(0);
  }

  session.sfDoorsRead = usable;
  session.presentLevel = door.Caller().securityLevel;
  if (usable) {
    const std::optional<std::int64_t> level =
        session.sfDoorsLines.size() >= kSecurityLevelLine
            ? WholeNumber(session.sfDoorsLines[kSecurityLevelLine - 1])
            : std::nullopt;
    session.presentLevel = std::max(session.presentLevel, level.value_or(0));
  } else {
    session.sfDoorsLines.clear();
    const std::string record = TrimBlanks(door.Caller().userRecord.View());
    session.userNumber = record.empty() ? std::string("0") : record;
  }
  session.accountChannels = ChannelsOfRun(setting, usable);
}

std::string ModUserText(const Session& session) {
  const SaleItem& item = Bought(session);
  std::vector<std::string> lines(9);
  if (LevelChanges(session)) lines[1] = TrimBlanks(item.securityLevel);
  if (MinutesChange(session)) lines[8] = TrimBlanks(item.minutes);
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

EnvironmentVariables AccountCommandVariables(const CallerInfo& caller, const Session& session) {
  const SaleItem& item = Bought(session);
  return {
      {"TALLYPAY_USER_NUMBER", TrimBlanks(session.userNumber.View())},
      {"TALLYPAY_USER_NAME", caller.userName.Str()},
      {"TALLYPAY_NODE", std::to_string(caller.nodeNumber)},
      {"TALLYPAY_ITEM", session.selectedLetter.Str()},
      {"TALLYPAY_DESCRIPTION", TrimBlanks(item.description.View())},
      {"TALLYPAY_PRICE", StripChar(item.price.View(), ' ')},
      {"TALLYPAY_LEVEL", NumberOrEmpty(LevelChanges(session), item.securityLevel.View())},
      {"TALLYPAY_MINUTES", NumberOrEmpty(MinutesChange(session), item.minutes.View())},
  };
}

void UpdateCallerAccount(Door& door, const Session& session) {
  Files& files = door.FileSystem();
  for (const AccountChannel& channel : session.accountChannels) {
    switch (channel.kind) {
      case AccountChannelKind::sfdoors:
        files.ReplaceWhole(SfDoorsPath(door), RewriteSfDoorsText(session));
        break;
      case AccountChannelKind::moduser:
        files.ReplaceWhole(door.ConfiguredPath(door.Caller().dropPath.Str() + "MODUSER.DAT"),
                           ModUserText(session));
        break;
      case AccountChannelKind::command: {
        const CommandOutcome outcome = door.Commands().Run(
            door.ConfiguredPath(channel.program), AccountCommandVariables(door.Caller(), session),
            kAccountCommandLimit);
        if (!outcome.Succeeded()) {
          LogError(door, "ACCOUNT COMMAND " + channel.program +
                             " FAILED: " + DescribeOutcome(outcome, kAccountCommandLimit));
        }
        break;
      }
    }
  }
}

}  // namespace tallypay
