// Reading the host's files at start-up and writing the purchase back through each account
// channel. Every line of the host's that the door does not set goes back whole.
#include "orders/account_update.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "doorkit/door_files.h"
#include "doorkit/drop_files.h"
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
// Lies beyond the 15 lines ReadDoorSys insists on, so RewriteDoorSysText must cope with a file
// that ends before it.
constexpr std::size_t kDoorSysMinuteBankLine = 42;

// The whole number a text holds, blanks around it allowed; nothing for an empty or other text.
std::optional<std::int64_t> WholeNumber(std::string_view text) {
  const std::string trimmed = TrimBlanks(text);
  // A blank left after trimming means more than one word: " 120 " gives 120, "12 30" gives
  // nothing.
  if (trimmed.empty() || trimmed.find(' ') != std::string::npos) return std::nullopt;
  return LeadingWholeNumber(trimmed);
}

// A text for a command's environment: control bytes, and the backslash that starts an escape,
// as \xNN.
std::string VariableText(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte != 127 && (byte < 128 || byte >= 160) && c != '\\') {
      out.push_back(c);
      continue;
    }
    out += "\\x";
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 15]);
  }
  return out;
}

std::string ComparableName(std::string_view name) {
  std::string upper = UpperCase(name);
  // For a name of blanks only, find_last_not_of gives npos, and adding 1 wraps to 0, so the whole
  // text is erased.
  upper.erase(upper.find_last_not_of(' ') + 1);
  return upper;
}

// The start and the end (before CR LF or LF) of each line of a host text file, line ends left
// where they are.
struct LineSpan {
  std::size_t start;
  std::size_t end;
};
// "ab\r\ncd" gives {0, 2} and {4, 6}. A last line without a line end counts, and a line end at the
// very end adds no empty line.
std::vector<LineSpan> LineSpans(std::string_view bytes) {
  std::vector<LineSpan> spans;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t lf = bytes.find('\n', start);
    const std::size_t next = lf == std::string_view::npos ? bytes.size() : lf + 1;
    std::size_t end = lf == std::string_view::npos ? bytes.size() : lf;
    // The first test keeps an empty line at the start of the file from reading before the text.
    if (end > start && bytes[end - 1] == '\r') --end;
    spans.push_back({start, end});
    start = next;
  }
  return spans;
}

// The drop-file directory as configured, found from the door's directory.
std::filesystem::path DropDirectoryOf(const OrderDesk& desk, const CallerInfo& caller) {
  return desk.ConfiguredPath(caller.dropPath);
}

std::filesystem::path DropFilePath(const OrderDesk& desk, const CallerInfo& caller,
                                   std::string_view name) {
  return desk.files.Locate(DropDirectoryOf(desk, caller), name);
}

// The whole file when it is there, and which file it was; nothing when it is not. One that is
// there but cannot be read (a directory, a device, a failing disk) ends the door with its error
// number.
std::optional<FileContent> ReadHostFile(const OrderDesk& desk, const std::filesystem::path& path) {
  FileResult<FileContent> content = desk.files.ReadForRewrite(path, kTextFileLimit);
  if (content) return std::move(*content);
  if (content.Error().kind != FileFaultKind::notOpened) FailOnFault(content.Error());
  return std::nullopt;
}

struct SfDoorsRead {
  SfDoorsContent content;
  HostFileRead file;
};

// SFDOORS.DAT when it is there and belongs to this call. A type code of SF, or the sfdoors
// channel named by the sysop, cannot do without it. Only called where the file would be used.
Result<std::optional<SfDoorsRead>> ReadSfDoors(const OrderDesk& desk, const CallerInfo& caller,
                                               std::optional<BbsType> dropFileType, bool required) {
  const std::filesystem::path path = SfDoorsPath(desk, caller);
  if (std::optional<FileContent> content = ReadHostFile(desk, path)) {
    SfDoorsContent read = ParseSfDoors(content->bytes);
    if (!dropFileType || *dropFileType == BbsType::sf || SfDoorsNamesCaller(read.lines, caller)) {
      return std::optional<SfDoorsRead>(SfDoorsRead{std::move(read), {path, content->identity}});
    }
    LogError(desk, path.string() + " NOT USED: IT NAMES ANOTHER CALLER THAN THE DROP FILE!");
  }
  if (required) return Failure{caller.dropPath.Str() + "SFDOORS.DAT NOT FOUND!"};
  return std::optional<SfDoorsRead>();
}

struct DoorSysRead {
  std::string bytes;
  HostFileRead file;
};

// DOOR.SYS again, byte for byte, for the doorsys channel: the host reads it back.
Result<DoorSysRead> ReadDoorSys(const OrderDesk& desk, const CallerInfo& caller,
                                std::optional<BbsType> dropFileType) {
  if (dropFileType != BbsType::gap) {
    return Failure{"TALLYPAY_ACCOUNT: doorsys needs DOOR.SYS, the drop file of type code GAP!"};
  }
  const std::filesystem::path path = DropFilePath(desk, caller, "DOOR.SYS");
  std::optional<FileContent> content = ReadHostFile(desk, path);
  if (!content) return Failure{caller.dropPath.Str() + "DOOR.SYS NOT FOUND!"};
  if (LineSpans(content->bytes).size() < kDoorSysLevelLine) {
    return Failure{caller.dropPath.Str() +
                   "DOOR.SYS HAS TOO FEW LINES TO TAKE THE UPGRADE (15 AT LEAST)!"};
  }
  return DoorSysRead{std::move(content->bytes), {path, content->identity}};
}

// A host file the door would not write over is left as it stands: the sysop hears why, and the
// order and the other channels stand.
bool Written(const OrderDesk& desk, const CallerInfo& caller, std::string_view name,
             const Result<void, FileFault>& written) {
  if (written) return true;
  LogError(desk, caller.dropPath.Str() + std::string(name) +
                     " NOT WRITTEN: " + written.Error().detail +
                     "; the order stands, the account was not upgraded through it!");
  return false;
}

void RunAccountCommand(const OrderDesk& desk, const HostAccount& account, const Purchase& purchase,
                       const AccountUpgrade& upgrade, const std::string& program) {
  const CommandOutcome outcome =
      desk.commands.Run(desk.ConfiguredPath(program),
                        AccountCommandVariables(account, purchase, upgrade), kAccountCommandLimit);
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
    case CommandOutcome::Kind::interrupted:
      why = "was stopped: the door was told to end (a hang-up or a termination signal)";
      break;
  }
  LogError(desk, "ACCOUNT COMMAND " + program + " " + why +
                     "; the order stands, the account was not upgraded by it!");
}

}  // namespace

SfDoorsContent ParseSfDoors(std::string_view bytes) {
  SfDoorsContent content{.lines = SplitHostLines(bytes), .userNumber = {}};
  if (content.lines.size() >= kUserNumberLine) {
    content.userNumber = content.lines[kUserNumberLine - 1];
  }
  return content;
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
  // The unchanged text is matched exactly, blanks included. With a present level of 50 an item's
  // 30 is dropped, while 50 or 100 is kept. A level text that is no number cannot be compared and
  // is passed on as it is.
  if (item.securityLevel != kUnchangedLevel && !(level && *level < presentLevel)) {
    upgrade.level = item.securityLevel.Str();
  }
  if (item.minutes != kUnchangedMinutes) upgrade.minutes = item.minutes.Str();
  return upgrade;
}

std::int64_t PresentLevel(const HostAccount& account) {
  std::int64_t level = account.caller.securityLevel;
  if (account.sfDoors && account.sfDoors->lines.size() >= kSecurityLevelLine) {
    level =
        std::max(level, WholeNumber(account.sfDoors->lines[kSecurityLevelLine - 1]).value_or(0));
  }
  return level;
}

std::string RewriteSfDoorsText(const std::vector<std::string>& sfDoorsLines,
                               const AccountUpgrade& upgrade) {
  std::vector<std::string> lines = sfDoorsLines;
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
    const bool made = channel.kind == AccountChannel::Kind::moduser;
    written.push_back({made ? dropDirectory / std::string(file) : files.Locate(dropDirectory, file),
                       std::string(dropPath) + std::string(file), made});
  }
  return written;
}

Result<void, FileFault> CanWriteBack(Files& files, const AccountFile& file) {
  return file.madeByDoor ? files.CanWriteWhole(file.path) : files.CanReplace(file.path);
}

Result<void> CheckAccountFiles(const OrderDesk& desk, const HostAccount& account) {
  const std::string_view dropPath = account.caller.dropPath.View();
  for (const AccountFile& file : AccountFiles(desk.files, DropDirectoryOf(desk, account.caller),
                                              dropPath, account.channels)) {
    if (const Result<void, FileFault> writable = CanWriteBack(desk.files, file); !writable) {
      return Failure{file.shownName + " CANNOT BE WRITTEN: " + writable.Error().detail + "!"};
    }
  }
  return {};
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
      // A blank bank counts as 0, so 30 bought minutes make it 30, and a bank of 60 becomes 90. A
      // bank with other text is left alone and reported.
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

CommandVariables AccountCommandVariables(const HostAccount& account, const Purchase& purchase,
                                         const AccountUpgrade& upgrade) {
  const SaleItem& item = purchase.item;
  auto number = [](const std::optional<std::string>& text) {
    const std::optional<std::int64_t> value = text ? WholeNumber(*text) : std::nullopt;
    return value ? std::to_string(*value) : std::string();
  };
  std::string price = item.price.Str();
  std::erase(price, ' ');
  std::string description = item.description.Str();
  description.erase(description.find_last_not_of(' ') + 1);
  CommandVariables variables = {
      {"TALLYPAY_USER_NUMBER", VariableText(account.userNumber.View())},
      {"TALLYPAY_USER_NAME", VariableText(account.caller.userName.View())},
  };
  if (account.dropFileType && DropFileHasAlias(*account.dropFileType) &&
      !TrimBlanks(account.caller.alias.View()).empty()) {
    variables.push_back({"TALLYPAY_USER_ALIAS", VariableText(account.caller.alias.View())});
  }
  variables.insert(variables.end(),
                   {
                       {"TALLYPAY_NODE", std::to_string(account.caller.nodeNumber)},
                       {"TALLYPAY_ITEM", VariableText(purchase.letter.View())},
                       {"TALLYPAY_DESCRIPTION", VariableText(description)},
                       {"TALLYPAY_PRICE", VariableText(price)},
                       {"TALLYPAY_LEVEL", number(upgrade.level)},
                       {"TALLYPAY_MINUTES", number(upgrade.minutes)},
                       {"TALLYPAY_ORDER_ID", VariableText(purchase.orderNumber)},
                   });
  return variables;
}

std::filesystem::path SfDoorsPath(const OrderDesk& desk, const CallerInfo& caller) {
  return DropFilePath(desk, caller, "SFDOORS.DAT");
}

Result<HostAccount> PrepareAccountUpdate(const OrderDesk& desk, const CallerInfo& caller,
                                         std::optional<BbsType> dropFileType) {
  HostAccount account{.caller = caller, .dropFileType = dropFileType};
  std::vector<AccountChannel> named;
  if (desk.settings.accountChannels) {
    Result<std::vector<AccountChannel>> parsed =
        ParseAccountChannels(*desk.settings.accountChannels);
    if (!parsed) return parsed.AsFailure();
    named = std::move(*parsed);
  }
  // An SFDOORS.DAT that no channel of this run would write (a SpitFire program's, left in the
  // node's directory) is none of this run's business: not read, not reported.
  if (SfDoorsWanted(desk.settings, dropFileType, named)) {
    Result<std::optional<SfDoorsRead>> sfDoors = ReadSfDoors(
        desk, caller, dropFileType,
        dropFileType == BbsType::sf || UsesChannel(named, AccountChannel::Kind::sfdoors));
    if (!sfDoors) return sfDoors.AsFailure();
    if (*sfDoors) {
      account.sfDoors = std::move((*sfDoors)->content);
      account.sfDoorsFile = std::move((*sfDoors)->file);
    }
  }
  account.channels =
      DefaultedChannels(desk.settings, named, dropFileType, account.sfDoors.has_value());
  if (UsesChannel(account.channels, AccountChannel::Kind::doorsys)) {
    Result<DoorSysRead> doorSys = ReadDoorSys(desk, caller, dropFileType);
    if (!doorSys) return doorSys.AsFailure();
    account.doorSysBytes = std::move(doorSys->bytes);
    account.doorSysFile = std::move(doorSys->file);
  }
  account.userNumber = account.sfDoors ? account.sfDoors->userNumber : caller.userNumber;
  if (account.userNumber.Empty()) account.userNumber = "0";
  return account;
}

void UpdateCallerAccount(const OrderDesk& desk, const HostAccount& account,
                         const Purchase& purchase) {
  const CallerInfo& caller = account.caller;
  const AccountUpgrade upgrade = BoughtUpgrade(purchase.item, PresentLevel(account));
  for (const AccountChannel& channel : account.channels) {
    switch (channel.kind) {
      case AccountChannel::Kind::sfdoors: {
        const std::string text = RewriteSfDoorsText(
            account.sfDoors ? account.sfDoors->lines : std::vector<std::string>(), upgrade);
        // Rewritten only into the very file read at start-up: one swapped in since (a link to
        // a file of the door's user among them) is not the host's.
        Written(desk, caller, "SFDOORS.DAT",
                account.sfDoors ? desk.files.ReplaceWhole(account.sfDoorsFile.path, text,
                                                          account.sfDoorsFile.identity)
                                : desk.files.WriteWhole(SfDoorsPath(desk, caller), text));
        break;
      }
      case AccountChannel::Kind::moduser:
        // The door's own file: whatever stands under its name is replaced, never written through.
        Written(desk, caller, "MODUSER.DAT",
                desk.files.WriteWhole(desk.ConfiguredPath(caller.dropPath.Str() + "MODUSER.DAT"),
                                      ModUserText(upgrade)));
        break;
      case AccountChannel::Kind::doorsys: {
        const DoorSysRewrite rewrite = RewriteDoorSysText(account.doorSysBytes, upgrade);
        if (Written(desk, caller, "DOOR.SYS",
                    desk.files.ReplaceWhole(account.doorSysFile.path, rewrite.text,
                                            account.doorSysFile.identity)) &&
            !rewrite.problem.empty()) {
          LogError(desk, caller.dropPath.Str() + rewrite.problem);
        }
        break;
      }
      case AccountChannel::Kind::command:
        RunAccountCommand(desk, account, purchase, upgrade, channel.program);
        break;
    }
  }
}

}  // namespace tallypay
