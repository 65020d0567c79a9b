// Reading the host's files at start-up and writing the purchase back through each account
// channel. Every line of the host's that the door does not set goes back whole.
#include "orders/account_update.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "doorkit/door_config.h"
#include "doorkit/door_files.h"
#include "doorkit/host_text.h"
#include "orders/account_channels.h"
#include "orders/error_log.h"

namespace tallypay {
namespace {

constexpr std::size_t kMinimumLines = 34;
constexpr std::size_t kUserNumberLine = 1;
constexpr std::size_t kCallerNameLine = 2;
constexpr std::size_t kSecurityLevelLine = 11;
constexpr std::size_t kMinutesLine = 16;

// DOOR.SYS: the lines the host reads back.
constexpr std::size_t kDoorSysLevelLine = 15;
constexpr std::size_t kDoorSysMinuteBankLine = 42;

// The whole number a text holds, blanks around it allowed; nothing for an empty or other text.
std::optional<std::int64_t> WholeNumber(std::string_view text) {
  const std::string trimmed = TrimBlanks(text);
  if (trimmed.empty() || trimmed.find(' ') != std::string::npos) return std::nullopt;
  return LeadingWholeNumber(trimmed);
}

std::string ComparableName(std::string_view name) {
  std::string upper = UpperCase(name);
  upper.erase(upper.find_last_not_of(' ') + 1);
  return upper;
}

// The start and the end (before CR LF or LF) of each line of a host text file, line ends left
// where they are.
struct LineSpan {
  std::size_t start;
  std::size_t end;
};
std::vector<LineSpan> LineSpans(std::string_view bytes) {
  std::vector<LineSpan> spans;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t lf = bytes.find('\n', start);
    const std::size_t next = lf == std::string_view::npos ? bytes.size() : lf + 1;
    std::size_t end = lf == std::string_view::npos ? bytes.size() : lf;
    if (end > start && bytes[end - 1] == '\r') --end;
    spans.push_back({start, end});
    start = next;
  }
  return spans;
}

std::filesystem::path DropFilePath(Door& door, std::string_view name) {
  return door.FileSystem().Locate(door.ConfiguredPath(door.Caller().dropPath), name);
}

[[noreturn]] void EndWithLogLine(Door& door, std::string_view message) {
  LogError(door, message);
  EndDoor(0);
}

// Reads SFDOORS.DAT when it is there and belongs to this call; a type code of SF, or the sfdoors
// channel named by the sysop, cannot do without it. Only called where the file would be used.
void ReadSfDoors(Door& door, Session& session, bool required) {
  const std::filesystem::path path = SfDoorsPath(door);
  const FileResult<std::string> content = door.FileSystem().ReadWhole(path, kTextFileLimit);
  if (content) {
    Session read;
    ParseSfDoors(*content, read);
    const std::optional<BbsType> type = door.DropFileType();
    if (type && *type != BbsType::sf && !SfDoorsNamesCaller(read.sfDoorsLines, door.Caller())) {
      LogError(door, path.string() + " NOT USED: IT NAMES ANOTHER CALLER THAN THE DROP FILE!");
    } else {
      session.sfDoorsLines = std::move(read.sfDoorsLines);
      session.userNumber = read.userNumber;
      session.sfDoorsRead = true;
      return;
    }
  } else if (content.Error().kind != FileFaultKind::notOpened) {
    EndOnUnreadableFile(door, content.Error());
  }
  if (required) EndWithLogLine(door, door.Caller().dropPath.Str() + "SFDOORS.DAT NOT FOUND!");
}

// DOOR.SYS again, byte for byte, for the doorsys channel: the host reads it back.
void ReadDoorSys(Door& door, Session& session) {
  if (door.DropFileType() != BbsType::gap) {
    EndWithLogLine(door,
                   "TALLYPAY_ACCOUNT: doorsys needs DOOR.SYS, the drop file of type code GAP!");
  }
  const FileResult<std::string> content =
      door.FileSystem().ReadWhole(DropFilePath(door, "DOOR.SYS"), kTextFileLimit);
  if (!content && content.Error().kind != FileFaultKind::notOpened) {
    EndOnUnreadableFile(door, content.Error());
  }
  if (!content) EndWithLogLine(door, door.Caller().dropPath.Str() + "DOOR.SYS NOT FOUND!");
  if (LineSpans(*content).size() < kDoorSysLevelLine) {
    EndWithLogLine(door, door.Caller().dropPath.Str() +
                             "DOOR.SYS HAS TOO FEW LINES TO TAKE THE UPGRADE (15 AT LEAST)!");
  }
  session.doorSysBytes = *content;
}

// The caller's level before the purchase: the drop file's, or SFDOORS.DAT's where that is higher
// (a local logon reads no drop file, and SFDOORS.DAT is what the purchase rewrites).
std::int64_t PresentLevel(Door& door, const Session& session) {
  std::int64_t level = door.Caller().securityLevel;
  if (session.sfDoorsRead && session.sfDoorsLines.size() >= kSecurityLevelLine) {
    level = std::max(level, WholeNumber(session.sfDoorsLines[kSecurityLevelLine - 1]).value_or(0));
  }
  return level;
}

void RunAccountCommand(Door& door, const Session& session, const AccountUpgrade& upgrade,
                       const std::string& program) {
  const CommandOutcome outcome = door.Commands().Run(
      door.ConfiguredPath(program), AccountCommandVariables(door.Caller(), session, upgrade),
      kAccountCommandLimit);
  std::string why;
  switch (outcome.kind) {
    case CommandOutcome::Kind::exited:
      if (outcome.code == 0) return;
      why = "ended with exit code " + std::to_string(outcome.code);
      break;
    case CommandOutcome::Kind::signalled:
      why = "was ended by signal " + std::to_string(outcome.code);
      break;
    case CommandOutcome::Kind::timedOut:
      why = "did not finish within " + std::to_string(kAccountCommandLimit.count() / 1000) +
            " seconds and was stopped";
      break;
    case CommandOutcome::Kind::notStarted:
      why = "could not be started (" + std::string(std::strerror(outcome.error)) + ")";
      break;
  }
  LogError(door, "ACCOUNT COMMAND " + program + " " + why +
                     "; the order stands, the account was not upgraded by it!");
}

}  // namespace

void ParseSfDoors(std::string_view bytes, Session& session) {
  session.sfDoorsLines = SplitHostLines(bytes);
  session.userNumber.Clear();
  if (session.sfDoorsLines.size() >= kUserNumberLine) {
    session.userNumber = session.sfDoorsLines[kUserNumberLine - 1];
  }
}

bool SfDoorsNamesCaller(const std::vector<std::string>& lines, const CallerInfo& caller) {
  const std::string named =
      ComparableName(lines.size() >= kCallerNameLine ? lines[kCallerNameLine - 1] : "");
  return named == ComparableName(caller.userName.View()) ||
         named == ComparableName(caller.alias.View());
}

AccountUpgrade BoughtUpgrade(const SaleItem& item, std::int64_t presentLevel) {
  AccountUpgrade upgrade;
  const std::optional<std::int64_t> level = WholeNumber(item.securityLevel.View());
  if (item.securityLevel != kUnchangedLevel && !(level && *level < presentLevel)) {
    upgrade.level = item.securityLevel.Str();
  }
  if (item.minutes != kUnchangedMinutes) upgrade.minutes = item.minutes.Str();
  return upgrade;
}

std::string RewriteSfDoorsText(const Session& session, const AccountUpgrade& upgrade) {
  std::vector<std::string> lines = session.sfDoorsLines;
  if (lines.size() < kMinimumLines) lines.resize(kMinimumLines);
  if (upgrade.level) lines[kSecurityLevelLine - 1] = *upgrade.level;
  if (upgrade.minutes) lines[kMinutesLine - 1] = *upgrade.minutes;

  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::string ModUserText(const AccountUpgrade& upgrade) {
  std::vector<std::string> lines(9);
  if (upgrade.level) lines[1] = TrimBlanks(*upgrade.level);
  if (upgrade.minutes) lines[8] = TrimBlanks(*upgrade.minutes);
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::vector<AccountFile> AccountFiles(Files& files, const std::filesystem::path& dropDirectory,
                                      std::string_view dropPath,
                                      const std::vector<AccountChannel>& channels) {
  std::vector<AccountFile> written;
  for (const AccountChannel& channel : channels) {
    const std::string_view file = DescribeChannel(channel.kind).file;
    if (file.empty()) continue;  // a command writes what it likes
    // MODUSER.DAT is written under its own name; the host's files are found as the door reads them.
    written.push_back({channel.kind == AccountChannel::Kind::moduser
                           ? dropDirectory / std::string(file)
                           : files.Locate(dropDirectory, file),
                       std::string(dropPath) + std::string(file)});
  }
  return written;
}

std::optional<std::string> CheckAccountFiles(Door& door, const Session& session) {
  const std::string_view dropPath = door.Caller().dropPath.View();
  for (const AccountFile& file : AccountFiles(door.FileSystem(), door.ConfiguredPath(dropPath),
                                              dropPath, session.accountChannels)) {
    if (const Result<void, FileFault> writable = door.FileSystem().CanReplace(file.path);
        !writable) {
      return file.shownName + " CANNOT BE WRITTEN: " + writable.Error().detail + "!";
    }
  }
  return std::nullopt;
}

DoorSysRewrite RewriteDoorSysText(std::string_view bytes, const AccountUpgrade& upgrade) {
  const std::vector<LineSpan> spans = LineSpans(bytes);
  // Replacements in line order, so the spans found above stay valid from the end backwards.
  std::vector<std::pair<LineSpan, std::string>> changes;
  std::string problem;
  const std::optional<std::int64_t> level =
      upgrade.level ? WholeNumber(*upgrade.level) : std::nullopt;
  if (level && spans.size() >= kDoorSysLevelLine) {
    changes.push_back({spans[kDoorSysLevelLine - 1], std::to_string(*level)});
  }
  const std::optional<std::int64_t> minutes =
      upgrade.minutes ? WholeNumber(*upgrade.minutes) : std::nullopt;
  if (minutes && *minutes != 0) {
    if (spans.size() < kDoorSysMinuteBankLine) {
      problem = "DOOR.SYS HAS NO LINE 42 (THE MINUTE BANK): THE MINUTES WERE NOT WRITTEN!";
    } else {
      const LineSpan bank = spans[kDoorSysMinuteBankLine - 1];
      const std::string_view held = bytes.substr(bank.start, bank.end - bank.start);
      const std::optional<std::int64_t> before = TrimBlanks(held).empty() ? 0 : WholeNumber(held);
      if (before) {
        changes.push_back({bank, std::to_string(*before + *minutes)});
      } else {
        problem =
            "DOOR.SYS LINE 42 (THE MINUTE BANK) HOLDS NO NUMBER: THE MINUTES WERE NOT WRITTEN!";
      }
    }
  }
  std::string text(bytes);
  for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
    text.replace(it->first.start, it->first.end - it->first.start, it->second);
  }
  return {std::move(text), std::move(problem)};
}

CommandVariables AccountCommandVariables(const CallerInfo& caller, const Session& session,
                                         const AccountUpgrade& upgrade) {
  const SaleItem& item = session.itemTable.Item(session.selectedItem);
  auto number = [](const std::optional<std::string>& text) {
    const std::optional<std::int64_t> value = text ? WholeNumber(*text) : std::nullopt;
    return value ? std::to_string(*value) : std::string();
  };
  std::string price = item.price.Str();
  std::erase(price, ' ');
  std::string description = item.description.Str();
  description.erase(description.find_last_not_of(' ') + 1);
  return {
      {"TALLYPAY_USER_NUMBER", session.userNumber.Str()},
      {"TALLYPAY_USER_NAME", caller.userName.Str()},
      {"TALLYPAY_NODE", std::to_string(caller.nodeNumber)},
      {"TALLYPAY_ITEM", session.selectedLetter.Str()},
      {"TALLYPAY_DESCRIPTION", description},
      {"TALLYPAY_PRICE", price},
      {"TALLYPAY_LEVEL", number(upgrade.level)},
      {"TALLYPAY_MINUTES", number(upgrade.minutes)},
  };
}

std::filesystem::path SfDoorsPath(Door& door) {
  return DropFilePath(door, "SFDOORS.DAT");
}

void PrepareAccountUpdate(Door& door, Session& session) {
  const PlatformOptions& options = door.Options();
  std::vector<AccountChannel> named;
  if (options.accountChannels) {
    Result<std::vector<AccountChannel>> parsed = ParseAccountChannels(*options.accountChannels);
    if (!parsed) EndWithLogLine(door, parsed.Error());
    named = std::move(*parsed);
  }
  const std::optional<BbsType> type = door.DropFileType();
  // An SFDOORS.DAT that no channel of this run would write (a SpitFire program's, left in the
  // node's directory) is none of this run's business: not read, not reported.
  if (SfDoorsWanted(options, type, named)) {
    ReadSfDoors(door, session,
                type == BbsType::sf || UsesChannel(named, AccountChannel::Kind::sfdoors));
  }
  session.accountChannels = DefaultedChannels(options, named, type, session.sfDoorsRead);
  if (UsesChannel(session.accountChannels, AccountChannel::Kind::doorsys)) {
    ReadDoorSys(door, session);
  }
  if (!session.sfDoorsRead) session.userNumber = door.Caller().userNumber;
  if (session.userNumber.Empty()) session.userNumber = "0";
}

void UpdateCallerAccount(Door& door, const Session& session) {
  Files& files = door.FileSystem();
  const AccountUpgrade upgrade =
      BoughtUpgrade(session.itemTable.Item(session.selectedItem), PresentLevel(door, session));
  for (const AccountChannel& channel : session.accountChannels) {
    switch (channel.kind) {
      case AccountChannel::Kind::sfdoors:
        files.ReplaceWhole(SfDoorsPath(door), RewriteSfDoorsText(session, upgrade));
        break;
      case AccountChannel::Kind::moduser:
        files.ReplaceWhole(door.ConfiguredPath(door.Caller().dropPath.Str() + "MODUSER.DAT"),
                           ModUserText(upgrade));
        break;
      case AccountChannel::Kind::doorsys: {
        const DoorSysRewrite rewrite = RewriteDoorSysText(session.doorSysBytes, upgrade);
        files.ReplaceWhole(DropFilePath(door, "DOOR.SYS"), rewrite.text);
        if (!rewrite.problem.empty())
          LogError(door, door.Caller().dropPath.Str() + rewrite.problem);
        break;
      }
      case AccountChannel::Kind::command:
        RunAccountCommand(door, session, upgrade, channel.program);
        break;
    }
  }
}

}  // namespace tallypay
