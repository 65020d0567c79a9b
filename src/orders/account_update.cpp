// Reading SFDOORS.DAT and writing it back with lines 11, 16 and 26 set. Every other line the host
// wrote goes back whole, so nothing of the host's is lost.
#include "orders/account_update.h"

#include <cstddef>
#include <vector>

#include "doorkit/door_files.h"
#include "doorkit/host_text.h"

namespace tallypay {
namespace {

constexpr std::size_t kMinimumLines = 34;
constexpr std::size_t kSecurityLevelLine = 11;
constexpr std::size_t kMinutesLine = 16;
constexpr std::size_t kUserNumberLine = 26;

// An item's texts that mean "leave the caller's value as it is".
constexpr std::string_view kUnchangedLevel = "0  ";
constexpr std::string_view kUnchangedMinutes = "0   ";

}  // namespace

void ParseSfDoors(std::string_view bytes, Session& session) {
  session.sfDoorsLines = SplitHostLines(bytes);
  session.userNumber.Clear();
  if (session.sfDoorsLines.size() >= kUserNumberLine) {
    session.userNumber = session.sfDoorsLines[kUserNumberLine - 1];
  }
}

std::string RewriteSfDoorsText(const Session& session) {
  const SaleItem& item = session.itemTable.Item(session.selectedItem);
  std::vector<std::string> lines = session.sfDoorsLines;
  if (lines.size() < kMinimumLines) lines.resize(kMinimumLines);

  if (item.securityLevel != kUnchangedLevel) {
    lines[kSecurityLevelLine - 1] = item.securityLevel.Str();
  }
  if (item.minutes != kUnchangedMinutes) lines[kMinutesLine - 1] = item.minutes.Str();
  lines[kUserNumberLine - 1] = session.userNumber.Str();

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

std::string ModUserText(const Session& session) {
  const SaleItem& item = session.itemTable.Item(session.selectedItem);
  std::vector<std::string> lines(9);
  if (item.securityLevel.View() != kUnchangedLevel) lines[1] = TrimBlanks(item.securityLevel);
  if (item.minutes.View() != kUnchangedMinutes) lines[8] = TrimBlanks(item.minutes);
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

namespace {

std::filesystem::path ModUserPath(const Door& door) {
  return door.ConfiguredPath(door.Caller().dropPath.Str() + "MODUSER.DAT");
}

}  // namespace

std::vector<AccountFile> AccountFiles(Files& files, const std::filesystem::path& dropDirectory,
                                      std::string_view dropPath, bool writeModUser) {
  const std::string shown(dropPath);
  std::vector<AccountFile> written = {
      {files.Locate(dropDirectory, "SFDOORS.DAT"), shown + "SFDOORS.DAT"}};
  if (writeModUser) written.push_back({dropDirectory / "MODUSER.DAT", shown + "MODUSER.DAT"});
  return written;
}

std::vector<AccountFile> AccountFiles(Door& door) {
  const std::string_view dropPath = door.Caller().dropPath.View();
  return AccountFiles(door.FileSystem(), door.ConfiguredPath(dropPath), dropPath,
                      door.Options().writeModUser);
}

std::optional<std::string> CheckAccountFiles(Door& door) {
  for (const AccountFile& file : AccountFiles(door)) {
    if (const Result<void, FileFault> writable = door.FileSystem().CanReplace(file.path);
        !writable) {
      return file.shownName + " CANNOT BE WRITTEN: " + writable.Error().detail + "!";
    }
  }
  return std::nullopt;
}

void UpdateCallerAccount(Door& door, const Session& session) {
  Files& files = door.FileSystem();
  files.ReplaceWhole(SfDoorsPath(door), RewriteSfDoorsText(session));
  if (door.Options().writeModUser) files.ReplaceWhole(ModUserPath(door), ModUserText(session));
}

}  // namespace tallypay
