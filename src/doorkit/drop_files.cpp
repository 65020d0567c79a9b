// Drop-file readers. Text files are taken line by line (numbered from 1, missing lines at the end
// read as empty and 0); PCBOARD.SYS and USERS are fixed binary records.
#include "doorkit/drop_files.h"

#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "doorkit/door_files.h"
#include "doorkit/host_text.h"

namespace tallypay {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNotFound = "ERROR: ";
constexpr std::string_view kNotOpened = "ERROR opening file:  ";  // two blanks after the colon
constexpr std::string_view kNotRead = "ERROR reading from file: ";

// As on disk: in capitals it would name another directory on Linux.
std::string Shown(const DropDirectory& where) {
  return where.dropPath;
}

fs::path Directory(const DropDirectory& where) {
  // An absolute dropPath replaces workDir.
  return where.workDir / where.dropPath;
}

std::string NotFoundMessage(const DropDirectory& where, std::string_view name) {
  return std::string(kNotFound) + Shown(where) + std::string(name) + " not found!";
}

std::string NotOpenedMessage(const DropDirectory& where, std::string_view name) {
  return std::string(kNotOpened) + Shown(where) + std::string(name) + "!";
}

std::string NotReadMessage(const DropDirectory& where, std::string_view name) {
  return std::string(kNotRead) + Shown(where) + std::string(name) + "!";
}

// The first count lines of a host text file (fewer when it ends early). Only those are split, so
// the lines after the last one a reader names cost nothing.
std::vector<std::string> FirstLines(std::string_view bytes, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t line = 0; line < count && end < bytes.size(); ++line) {
    const auto lf = bytes.find('\n', end);
    end = lf == std::string_view::npos ? bytes.size() : lf + 1;
  }
  return SplitHostLines(bytes.substr(0, end));
}

// The lines of one text drop file, taken as text, number, flag or port digit. A number field
// that is not a whole number, or one too large for the field it is stored in, marks the read as
// failed and reads as 0.
class DropLines {
 public:
  explicit DropLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  // Lines missing at the end read as empty.
  [[nodiscard]] std::string_view Line(std::size_t number) const {
    return number <= lines_.size() ? std::string_view(lines_[number - 1]) : std::string_view();
  }
  [[nodiscard]] LongText Text(std::size_t number) const { return LongText(Line(number)); }
  [[nodiscard]] bool Is(std::size_t number, std::string_view text) const {
    return Line(number) == text;
  }
  [[nodiscard]] bool Blank(std::size_t number) const {
    return Line(number).find_first_not_of(' ') == std::string_view::npos;
  }
  [[nodiscard]] Result<std::int64_t, NumberFault> TryNumber(std::size_t number) const {
    return ReadLeadingWholeNumber(Line(number));
  }
  [[nodiscard]] std::int64_t Number(std::size_t number) {
    const Result<std::int64_t, NumberFault> value = TryNumber(number);
    if (!value) Fail(number);
    return value ? *value : 0;
  }
  // A number field of 16 or 32 bits.
  [[nodiscard]] std::int16_t Short(std::size_t number) {
    return Stored<std::int16_t>(number, Number(number));
  }
  [[nodiscard]] std::int32_t Long(std::size_t number) {
    return Stored<std::int32_t>(number, Number(number));
  }
  // A value worked out from the number of a line, stored in a narrower field: one that does not
  // fit fails the read of that line.
  template <typename Field>
  [[nodiscard]] Field Stored(std::size_t number, std::int64_t value) {
    if (value < std::numeric_limits<Field>::min() || value > std::numeric_limits<Field>::max()) {
      Fail(number);
      return 0;
    }
    return static_cast<Field>(value);
  }
  // A code: text that is not a whole number counts as code 0, a number too large for 64 bits
  // fails the read.
  [[nodiscard]] std::int64_t Code(std::size_t number) {
    const Result<std::int64_t, NumberFault> value = TryNumber(number);
    if (value) return *value;
    if (value.Error() == NumberFault::tooLarge) Fail(number);
    return 0;
  }
  // The digit of "COM1" or "COM1:"; 0 for a line that short or a character that is not a digit.
  [[nodiscard]] std::int16_t PortDigit(std::size_t number) const {
    const std::string_view line = Line(number);
    if (line.size() < 4 || !IsDigit(line[3])) return 0;
    return static_cast<std::int16_t>(line[3] - '0');
  }
  // The first number line that failed, or 0.
  [[nodiscard]] std::size_t FailedLine() const { return failedLine_; }

 private:
  void Fail(std::size_t number) {
    if (failedLine_ == 0) failedLine_ = number;
  }

  std::vector<std::string> lines_;
  std::size_t failedLine_ = 0;
};

struct TextDropFile {
  std::string_view name;
  std::size_t lastLine;  // the last line the reader names; later lines are never looked at
  std::string (*readFailure)(const DropDirectory&, std::string_view name);
  void (*fill)(DropLines& lines, CallerInfo& info);
};

void FillFromDoorSys(DropLines& lines, CallerInfo& info) {
  info.comPort = lines.PortDigit(1);
  // Without a port the rate line is not even looked at: a local call has no rate.
  info.baudRate = info.comPort != 0 ? lines.Long(2) : 0;
  info.nodeNumber = lines.Short(4);
  info.userName = lines.Text(10);
  info.location = lines.Text(11);
  info.phoneNumber = lines.Text(12);
  info.securityLevel = lines.Short(15);
  info.timeLeft = lines.Short(19);
  info.ansiGraphics = lines.Is(20, "GR");
  info.userNumber = lines.Text(26);
  info.alias = lines.Text(36);
  if (lines.Is(38, "Y")) info.errorCorrecting = true;
}

void FillFromDorinfo(DropLines& lines, CallerInfo& info) {
  info.comPort = lines.PortDigit(4);
  info.baudRate = lines.Long(5);  // "2400 BAUD,N,8,1": the rest of the line is ignored
  LongText name = lines.Text(7);
  name.PushBack(' ');
  name.Append(lines.Line(8));
  info.userName = name;
  info.alias = info.userName;
  info.location = lines.Text(9);
  info.ansiGraphics = lines.Is(10, "1");
  info.securityLevel = lines.Short(11);
  info.timeLeft = lines.Short(12);
}

void FillFromCallinfo(DropLines& lines, CallerInfo& info) {
  info.userName = lines.Text(1);
  info.alias = info.userName;
  // Rate code; text that is not a number counts as code 0, and an unknown code keeps the rate.
  switch (lines.Code(2)) {
    case 0:
      info.baudRate = 2400;
      break;
    case 1:
      info.baudRate = 300;
      break;
    case 2:
      info.baudRate = 1200;
      break;
    case 3:
      info.baudRate = 9600;
      break;
    case 4:
      info.baudRate = 19200;
      break;
    case 5:  // a local call
      info.baudRate = 0;
      break;
    default:
      break;
  }
  info.location = lines.Text(3);
  info.securityLevel = lines.Short(4);
  info.timeLeft = lines.Short(5);
  info.ansiGraphics = lines.Is(6, "COLOR");
  info.userNumber = lines.Text(8);
  info.phoneNumber = lines.Text(17);
  info.comPort = lines.PortDigit(29);
  if (!lines.Is(33, "Normal Connection")) info.errorCorrecting = true;
  info.nodeNumber = lines.Short(35);
}

void FillFromSfdoors(DropLines& lines, CallerInfo& info) {
  info.userNumber = lines.Text(1);
  info.userName = lines.Text(2);
  info.alias = info.userName;
  info.baudRate = lines.Long(5);
  info.comPort = lines.Short(6);
  info.timeLeft = lines.Short(7);
  info.ansiGraphics = lines.Is(10, "TRUE");
  info.securityLevel = lines.Short(11);
  if (lines.Is(21, "TRUE")) info.errorCorrecting = true;
  info.nodeNumber = lines.Short(24);
}

void FillFromTribbs(DropLines& lines, CallerInfo& info) {
  info.userName = lines.Text(2);
  info.securityLevel = lines.Short(4);
  info.ansiGraphics = lines.Is(6, "Y");
  info.timeLeft = lines.Short(7);
  info.nodeNumber = lines.Short(11);
  info.comPort = lines.Short(12);
  info.baudRate = lines.Long(13);
  if (lines.Is(16, "Y")) info.errorCorrecting = true;
  info.alias = lines.Text(19);
}

void FillFromChain(DropLines& lines, CallerInfo& info) {
  info.userNumber = lines.Text(1);
  info.alias = lines.Text(2);
  info.userName = lines.Text(3);
  info.securityLevel = lines.Short(11);
  info.ansiGraphics = lines.Is(14, "1");
  // Seconds left, turned into minutes before the 16-bit store so that a long session (more
  // than 32767 seconds) does not wrap.
  info.timeLeft = lines.Stored<std::int16_t>(16, lines.Number(16) / 60);
  info.baudRate = lines.Long(20);
  info.comPort = lines.Short(21);
}

// DOOR32.SYS: 1 comm type (0 local, 1 serial, 2 telnet), 2 the comm or socket handle, 3 the
// rate, 4 the BBS software, 5 the user's record number, 6 real name, 7 handle, 8 security level,
// 9 minutes left, 10 emulation (0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 Max Graphics), 11 node.
void FillFromDoor32(DropLines& lines, CallerInfo& info) {
  const std::int64_t commType = lines.Number(1);
  // An empty line names no handle at all (not descriptor 0).
  const bool handleNamed = !lines.Blank(2);
  const std::int64_t handle = lines.Number(2);
  const std::int64_t rate = lines.Number(3);
  info.userNumber = lines.Text(5);
  info.userName = lines.Text(6);
  info.alias = lines.Text(7);
  info.securityLevel = lines.Short(8);
  // WWIV writes the seconds left where the minutes belong.
  const std::int64_t left = lines.Number(9);
  info.timeLeft =
      lines.Stored<std::int16_t>(9, lines.Line(4).starts_with("WWIV") ? left / 60 : left);
  const std::int64_t emulation = lines.Number(10);
  info.ansiGraphics = emulation == 1 || emulation == 2 || emulation == 4;
  info.nodeNumber = lines.Short(11);
  // Comm type 0, or no handle (-1): the caller is on the standard streams, as with a DOOR.SYS
  // that says COM0:. Any other handle is where the host put the caller.
  if (handleNamed) info.linkHandle = handle;
  info.linkHandleEmpty = !handleNamed;
  info.callerOnHandle = commType != 0 && (!handleNamed || handle != -1);
  info.baudRate = info.callerOnHandle ? lines.Stored<std::int32_t>(3, rate) : 0;
}

std::string DoorSysReadFailure(const DropDirectory& where, std::string_view name) {
  return "ERROR: Could not read from file: " + Shown(where) + std::string(name);
}

std::string DorinfoReadFailure(const DropDirectory& where, std::string_view name) {
  return std::string(kNotRead) + Shown(where) + std::string(name);
}

constexpr TextDropFile kDoorSys{"DOOR.SYS", 38, DoorSysReadFailure, FillFromDoorSys};
constexpr TextDropFile kDorinfo{"DORINFO1.DEF", 12, DorinfoReadFailure, FillFromDorinfo};
constexpr TextDropFile kCallinfo{"CALLINFO.BBS", 35, NotReadMessage, FillFromCallinfo};
constexpr TextDropFile kSfdoors{"SFDOORS.DAT", 24, NotReadMessage, FillFromSfdoors};
constexpr TextDropFile kTribbs{"TRIBBS.SYS", 19, NotReadMessage, FillFromTribbs};
constexpr TextDropFile kChain{"CHAIN.TXT", 21, NotReadMessage, FillFromChain};
constexpr TextDropFile kDoor32{"DOOR32.SYS", 11, NotReadMessage, FillFromDoor32};

// PCBOARD.SYS: one record of kPcboardSize bytes.
constexpr std::string_view kPcboardFile = "PCBOARD.SYS";
constexpr std::size_t kPcboardErrorCorrecting = 10;
constexpr std::size_t kPcboardAnsi = 11;
constexpr std::size_t kPcboardRate = 18;
constexpr std::size_t kPcboardRateWidth = 5;
constexpr std::size_t kPcboardRecordNumber = 23;
constexpr std::size_t kPcboardUserName = 84;
constexpr std::size_t kPcboardUserNameWidth = 25;
constexpr std::size_t kPcboardTimeLeft = 109;
constexpr std::size_t kPcboardNode = 111;
constexpr std::size_t kPcboardPort = 125;

// USERS: records of kUsersSize bytes.
constexpr std::string_view kUsersFile = "USERS";
constexpr std::size_t kUsersLocation = 25;
constexpr std::size_t kUsersLocationWidth = 24;
constexpr std::size_t kUsersPhone = 61;
constexpr std::size_t kUsersPhoneWidth = 13;
constexpr std::size_t kUsersLevel = 107;

std::uint8_t Byte(std::string_view record, std::size_t offset) {
  return static_cast<std::uint8_t>(record[offset]);
}

std::int16_t LittleEndianShort(std::string_view record, std::size_t offset) {
  const auto low = Byte(record, offset);
  const auto high = Byte(record, offset + 1);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

std::string TrimmedField(std::string_view record, std::size_t offset, std::size_t size) {
  return TrimBlanks(record.substr(offset, size));
}

// The connection rate field: a whole number, else 0 ("Local", blanks).
std::int32_t RateField(std::string_view record) {
  const std::string text = TrimmedField(record, kPcboardRate, kPcboardRateWidth);
  if (text.empty() || text.find(' ') != std::string::npos) return 0;
  // Five characters always fit.
  return static_cast<std::int32_t>(LeadingWholeNumber(text).value_or(0));
}

const TextDropFile& TextFileOf(BbsType type) {
  switch (type) {
    case BbsType::gap:
      return kDoorSys;
    case BbsType::rbbs:
      return kDorinfo;
    case BbsType::wc:
      return kCallinfo;
    case BbsType::tribbs:
      return kTribbs;
    case BbsType::wwiv:
      return kChain;
    case BbsType::door32:
      return kDoor32;
    case BbsType::sf:
    case BbsType::pcb:
      break;
  }
  return kSfdoors;
}

Result<CallerInfo> ReadTextDropFile(Files& files, const DropDirectory& where, BbsType type,
                                    const CallerInfo& info) {
  const TextDropFile& file = TextFileOf(type);
  const fs::path path = files.Locate(Directory(where), file.name);
  if (!files.Exists(path)) return Failure{NotFoundMessage(where, file.name)};
  const FileResult<std::string> bytes = files.ReadWhole(path, kTextFileLimit);
  if (!bytes && bytes.Error().kind == FileFaultKind::notOpened) {
    return Failure{NotOpenedMessage(where, file.name)};
  }
  // Found but not read (a read error, a device or a directory, a file far too long): a failed
  // read of this file.
  if (!bytes) return Failure{file.readFailure(where, file.name)};
  const Result<CallerInfo, std::size_t> parsed = ParseTextDropFile(type, *bytes, info);
  if (!parsed) return Failure{file.readFailure(where, file.name)};
  return *parsed;
}

// Record index (counted from 0) of a file of fixed-size records; a negative index, a short
// record and a failure to read are all a failed read.
Result<std::string> ReadRecord(Files& files, const DropDirectory& where, std::string_view name,
                               const fs::path& path, std::int64_t index, std::size_t size) {
  const bool seekable = index >= 0;
  const std::uint64_t offset = seekable ? static_cast<std::uint64_t>(index) * size : 0;
  FileResult<std::string> bytes = files.ReadAt(path, offset, seekable ? size : 0);
  if (!bytes && bytes.Error().kind == FileFaultKind::notOpened) {
    return Failure{NotOpenedMessage(where, name)};
  }
  if (!bytes || !seekable || bytes->size() < size) return Failure{NotReadMessage(where, name)};
  return std::move(*bytes);
}

}  // namespace

std::string_view DropFileName(BbsType type) {
  return type == BbsType::pcb ? kPcboardFile : TextFileOf(type).name;
}

bool DropFileHasAlias(BbsType type) {
  return type == BbsType::gap || type == BbsType::tribbs || type == BbsType::wwiv ||
         type == BbsType::door32;
}

std::filesystem::path DropFileDirectory(const DropDirectory& where) {
  return Directory(where);
}

Result<CallerInfo, std::size_t> ParseTextDropFile(BbsType type, std::string_view bytes,
                                                  CallerInfo info) {
  const TextDropFile& file = TextFileOf(type);
  DropLines lines(FirstLines(bytes, file.lastLine));
  file.fill(lines, info);
  if (lines.FailedLine() != 0) return Failure{lines.FailedLine()};
  return info;
}

std::int64_t PcboardUserRecord(std::string_view pcboard) {
  return LittleEndianShort(pcboard, kPcboardRecordNumber);
}

CallerInfo ParsePcboard(std::string_view pcboard, std::string_view user, CallerInfo info) {
  info.errorCorrecting = pcboard[kPcboardErrorCorrecting] == '1';
  info.ansiGraphics = pcboard[kPcboardAnsi] == 'Y';
  info.baudRate = RateField(pcboard);
  info.userName = TrimmedField(pcboard, kPcboardUserName, kPcboardUserNameWidth);
  info.alias = info.userName;
  info.timeLeft = LittleEndianShort(pcboard, kPcboardTimeLeft);
  info.nodeNumber = Byte(pcboard, kPcboardNode);
  info.userNumber = std::to_string(PcboardUserRecord(pcboard));
  info.comPort = static_cast<std::int16_t>(Byte(pcboard, kPcboardPort) - '0');
  info.location = TrimmedField(user, kUsersLocation, kUsersLocationWidth);
  info.phoneNumber = TrimmedField(user, kUsersPhone, kUsersPhoneWidth);
  info.securityLevel = Byte(user, kUsersLevel);
  return info;
}

Result<CallerInfo> ReadDropDoorSys(Files& files, const DropDirectory& where,
                                   const CallerInfo& info) {
  return ReadTextDropFile(files, where, BbsType::gap, info);
}

Result<CallerInfo> ReadDropSfdoors(Files& files, const DropDirectory& where,
                                   const CallerInfo& info) {
  return ReadTextDropFile(files, where, BbsType::sf, info);
}

Result<CallerInfo> ReadDropDorinfo(Files& files, const DropDirectory& where,
                                   const CallerInfo& info) {
  return ReadTextDropFile(files, where, BbsType::rbbs, info);
}

Result<CallerInfo> ReadDropCallinfo(Files& files, const DropDirectory& where,
                                    const CallerInfo& info) {
  return ReadTextDropFile(files, where, BbsType::wc, info);
}

Result<CallerInfo> ReadDropTribbs(Files& files, const DropDirectory& where,
                                  const CallerInfo& info) {
  return ReadTextDropFile(files, where, BbsType::tribbs, info);
}

Result<CallerInfo> ReadDropChain(Files& files, const DropDirectory& where, const CallerInfo& info) {
  return ReadTextDropFile(files, where, BbsType::wwiv, info);
}

Result<CallerInfo> ReadDropDoor32(Files& files, const DropDirectory& where,
                                  const CallerInfo& info) {
  return ReadTextDropFile(files, where, BbsType::door32, info);
}

Result<CallerInfo> ReadDropPcboard(Files& files, const DropDirectory& where,
                                   const CallerInfo& info) {
  const fs::path directory = Directory(where);
  const fs::path pcboardPath = files.Locate(directory, kPcboardFile);
  const fs::path usersPath = files.Locate(directory, kUsersFile);
  if (!files.Exists(pcboardPath)) return Failure{NotFoundMessage(where, kPcboardFile)};
  if (!files.Exists(usersPath)) return Failure{NotFoundMessage(where, kUsersFile)};

  const Result<std::string> pcboard =
      ReadRecord(files, where, kPcboardFile, pcboardPath, 0, kPcboardSize);
  if (!pcboard) return pcboard.AsFailure();
  // The caller's record number counts from 1.
  const Result<std::string> user =
      ReadRecord(files, where, kUsersFile, usersPath, PcboardUserRecord(*pcboard) - 1, kUsersSize);
  if (!user) return user.AsFailure();
  return ParsePcboard(*pcboard, *user, info);
}

Result<CallerInfo> ReadDropFile(Files& files, BbsType type, const DropDirectory& where,
                                const CallerInfo& info) {
  if (type == BbsType::pcb) return ReadDropPcboard(files, where, info);
  return ReadTextDropFile(files, where, type, info);
}

}  // namespace tallypay
