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

// Where Synchronet reads DOOR.SYS back.
constexpr std::size_t kDoorSysLevelLine = 15;
constexpr std::size_t kDoorSysBankLine = 42;

// One line of a host's file and the line end it had (CR LF, LF, or none at the end).
struct RawLine {
  std::string_view text;
  std::string_view end;
};

std::vector<RawLine> LinesWithEnds(std::string_view bytes) {
  std::vector<RawLine> lines;
  while (!bytes.empty()) {
    const std::size_t lf = bytes.find('\n');
    const std::string_view line = lf == std::string_view::npos ? bytes : bytes.substr(0, lf + 1);
    bytes.remove_prefix(line.size());
    const std::size_t endSize = line.ends_with("\r\n") ? 2 : line.ends_with('\n') ? 1 : 0;
    lines.push_back({line.substr(0, line.size() - endSize), line.substr(line.size() - endSize)});
  }
  return lines;
}

// The digits a line begins with, as the host reads a number there; nothing when it begins with
// no digit.
std::optional<std::int64_t> LeadingDigits(std::string_view line) {
  std::int64_t value = 0;
  std::size_t digits = 0;
  for (; digits < line.size() && digits < 18 && line[digits] >= '0' && line[digits] <= '9';
       ++digits) {
    value = value * 10 + (line[digits] - '0');
  }
  if (digits == 0) return std::nullopt;
  return value;
}

std::filesystem::path DoorSysPath(Door& door) {
  return door.FileSystem().Locate(door.ConfiguredPath(door.Caller().dropPath), "DOOR.SYS");
}

// DOOR.SYS for the doorsys channel: the current call's own drop file, with the lines the host
// reads back. What is missing is one ERROR.LOG line and the end of the door, before the caller
// has typed anything.
void ReadDoorSysForUpdate(Door& door, Session& session) {
  const std::string shown = door.Caller().dropPath.Str() + "DOOR.SYS";
  // Hosts write the one drop file of their type: a DOOR.SYS beside another type's drop file is
  // left from an earlier run, and read back by nobody.
  if (door.HostType() != BbsType::gap) {
    LogError(door, "TALLYPAY_ACCOUNT DOORSYS NEEDS THE TYPE CODE GAP (DOOR.SYS)!");
    EndDoor(0);
  }
  const FileResult<std::string> content =
      door.FileSystem().ReadWhole(DoorSysPath(door), kTextFileLimit);
  if (!content && content.Error().kind != FileFaultKind::notOpened) {
    EndOnUnreadableFile(door, content.Error());
  }
  if (!content) {
    LogError(door, shown + " NOT FOUND!");
    EndDoor(0);
  }
  const std::size_t lines = LinesWithEnds(*content).size();
  if (lines < kDoorSysLevelLine) {
    LogError(door, shown + " HAS " + std::to_string(lines) +
                       " LINES: NO SECURITY LEVEL IN LINE 15 TO SET!");
    EndDoor(0);
  }
  session.doorSysBytes = *content;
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
  for (const AccountChannel& channel : session.accountChannels) {
    if (channel.kind == AccountChannelKind::doorsys) ReadDoorSysForUpdate(door, session);
  }
}

DoorSysRewrite RewriteDoorSys(const Session& session) {
  const SaleItem& item = Bought(session);
  std::vector<RawLine> lines = LinesWithEnds(session.doorSysBytes);
  DoorSysRewrite rewrite;
  std::string level;
  if (const std::optional<std::int64_t> bought = WholeNumber(item.securityLevel.View());
      bought && LevelChanges(session) && lines.size() >= kDoorSysLevelLine) {
    level = std::to_string(*bought);
    lines[kDoorSysLevelLine - 1].text = level;
  }
  std::string bank;
  if (const std::optional<std::int64_t> minutes = WholeNumber(item.minutes.View());
      minutes && MinutesChange(session)) {
    // The bank is set outright from this line: it is what the host wrote plus what was bought.
    const std::optional<std::int64_t> held = lines.size() >= kDoorSysBankLine
                                                 ? LeadingDigits(lines[kDoorSysBankLine - 1].text)
                                                 : std::nullopt;
    if (held) {
      bank = std::to_string(*held + *minutes);
      lines[kDoorSysBankLine - 1].text = bank;
    } else {
      rewrite.bankMissing = *minutes != 0;
    }
  }
  for (const RawLine& line : lines) {
    rewrite.bytes += line.text;
    rewrite.bytes += line.end;
  }
  return rewrite;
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
      case AccountChannelKind::doorsys: {
        const DoorSysRewrite rewrite = RewriteDoorSys(session);
        if (rewrite.bytes != session.doorSysBytes) {
          files.ReplaceWhole(DoorSysPath(door), rewrite.bytes);
        }
        if (rewrite.bankMissing) {
          LogError(door, door.Caller().dropPath.Str() + DoorSysPath(door).filename().string() +
                             " HAS NO MINUTE BANK IN LINE 42: THE MINUTES BOUGHT WERE NOT ADDED!");
        }
        break;
      }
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
