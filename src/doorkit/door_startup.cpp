// Start-up of the kit: the command line, the door configuration file, the local logon or the
// host's drop file, the caller's port and the status line; and the tidy-up that runs once at the
// end of every run.
#include <string>

#include "doorkit/door.h"
#include "doorkit/door_config.h"
#include "doorkit/door_files.h"
#include "doorkit/drop_files.h"
#include "text/cp437.h"
#include "text/text.h"

namespace tallypay {

namespace {
// The small filled square that opens every start-up message and notice.
constexpr std::string_view kSquare = "■ "_cp437;
}  // namespace

void Door::StartupNotice(std::string_view text) {
  LocalWrite(kSquare);
  LocalWrite(text);
}

void Door::StartupFailure(std::string_view message) {
  LocalWrite("\a\a");
  StartupNotice(message);
  LocalWrite("\r\n");
  // Under a host the console and stderr are often nobody's (or the host's own log): the door's
  // log keeps the message as well, where the sysop looks for the door's failures. Both outlive
  // the door, and the message may quote a configuration's bytes.
  const std::string visible = EscapeControlBytes(message);
  startupFailureShown_ =
      platform_.console.ReportAfterClose(Cp437ToUtf8(std::string(kSquare) + visible));
  startupFailure_ = visible;
  EndDoor(0);
}

bool Door::LocalLogonAsked() const {
  return arguments_.size() >= 2 && UpperCase(arguments_[1]) == "/L";
}

void Door::DoorInit() {
  // A DOS multitasker would be found here; the waits of this platform already yield.
  (void)serial_.DetectMultitasker();
  if (!platform_.setupFailure.empty()) StartupFailure(platform_.setupFailure);
  const Result<CharsetSetting> charset = ParseCharsetSetting(settings_.charset);
  if (!charset) StartupFailure(charset.Error());
  charsetSetting_ = *charset;
  const Result<EmulationSetting> emulation = ParseEmulationSetting(settings_.emulation);
  if (!emulation) StartupFailure(emulation.Error());
  emulationSetting_ = *emulation;
  ReadDoorConfig();

  const std::string_view name = callerInfo.userName.View();
  callerInfo.userFirstName = name.substr(0, name.find(' '));

  if (arguments_.size() >= 2) {
    const std::optional<std::int16_t> irq = ParseIrqParameter(arguments_[1]);
    if (!irq) StartupFailure("ERROR: Invalid Nonstandard IRQ!");
    callerInfo.nonstandardIrq = *irq;
  }

  // Only the sysop's own local logon opens no link. Every other run serves a caller: a call the
  // drop file marks local is a Linux host's caller on the standard streams (hosts mark their
  // stdio doors so), never the sysop at the console.
  if (!LocalLogonAsked()) {
    const LinkRequest request{.comPort = callerInfo.comPort,
                              .standardStreams = !callerInfo.Remote(),
                              .handle = callerInfo.linkHandle,
                              .handleEmpty = callerInfo.linkHandleEmpty,
                              .onHandle = callerInfo.callerOnHandle};
    Result<std::unique_ptr<Link>> opened = platform_.links.Open(request);
    if (!opened) StartupFailure(opened.Error());
    serial_.SerialOpen(std::move(*opened));
    callerInfo.linkedWithoutRate = callerInfo.baudRate == 0;
    serial_.SerialSetFifo(14);
    serial_.SerialSetParams(
        callerInfo.lockedRate != 0 ? callerInfo.lockedRate : callerInfo.baudRate, 8, 0, 1);
    if (charsetSetting_ == CharsetSetting::utf8) serial_.SetCharset(CallerCharset::utf8);
  }

  statusLine_.Start(NowSeconds());
  screen_.currentAttr = 7;
  screen_.ClearAll();
  DrawStatusLine(true);
}

void Door::ReadDoorConfig() {
  if (arguments_.empty()) StartupFailure("ERROR: Config file name not specified on command line!");
  const std::string& parameter = arguments_[0];
  const FileResult<std::string> content =
      platform_.files.ReadWhole(ConfiguredPath(parameter), kTextFileLimit);
  if (!content && content.Error().kind == FileFaultKind::notOpened) {
    StartupFailure("ERROR: Unable to open file '" + parameter + "'!");
  }
  // Opened, but its lines could not be read (or it is no configuration file at all).
  if (!content) StartupFailure("Error in configuration file '" + parameter + "'!");
  const Result<DoorConfig> parsed = ParseDoorConfig(*content, parameter);
  if (!parsed) StartupFailure(parsed.Error());
  const DoorConfig& config = *parsed;
  callerInfo.dropPath = config.dropPath;
  if (const std::optional<std::string>& given = settings_.dropDirectory) {
    // The command line's directory, as it stands: the host's placeholder has been filled in.
    if (given->size() > LongText::kCapacity) {
      StartupFailure("ERROR: The drop-file directory of --drop-dir is longer than 255 characters!");
    }
    callerInfo.dropPath = *given;
  } else if (const std::optional<std::string> variable = DropPathVariable(config.dropPath.View())) {
    const std::optional<std::string> value = Variable(settings_.environment, *variable);
    if (!value) {
      StartupFailure("ERROR: The drop-file directory $" + *variable + " is not set!");
    }
    if (value->size() > LongText::kCapacity) {
      StartupFailure("ERROR: The drop-file directory $" + *variable +
                     " is longer than 255 characters!");
    }
    callerInfo.dropPath = *value;
  }
  callerInfo.bbsName = config.bbsName;
  callerInfo.sysopName = config.sysopName;
  callerInfo.lockedRate = config.lockedRate;

  if (LocalLogonAsked()) {
    LocalLogon();
    // The drop-file directory needs its separator after a local logon too, or SFDOORS.DAT is
    // looked for beside it ("node1SFDOORS.DAT") and the door ends silently.
    callerInfo.dropPath = WithSeparator(callerInfo.dropPath);
    return;
  }

  callerInfo.dropPath = WithSeparator(callerInfo.dropPath);
  const std::optional<BbsType> type = BbsTypeFromCode(config.bbsTypeCode);
  if (!type) {
    StartupFailure("Error in configuration--invalid BBS type '" + UpperCase(config.bbsTypeCode) +
                   "'!");
  }
  const Result<CallerInfo> read =
      ReadDropFile(platform_.files, *type,
                   DropDirectory{platform_.workDir, callerInfo.dropPath.Str()}, callerInfo);
  if (!read) StartupFailure(read.Error());
  callerInfo = *read;
  dropFileType_ = *type;

  if (callerInfo.lockedRate != 0) {
    StartupNotice("Serial port locked at: " + std::to_string(callerInfo.lockedRate));
    LocalWrite("\r\n");
  }
}

void Door::LocalLogon() {
  if (!platform_.console.HasKeyboard()) {
    StartupFailure(
        "ERROR: A local logon needs the sysop's keyboard, and this console has none "
        "(see TALLYPAY_CONSOLE)!");
  }
  StartupNotice("Local Logon");
  LocalWrite("\r\n");
  std::string name;
  while (name.empty()) {
    StartupNotice("Please enter your name: ");
    name = ReadConsoleLine();
  }
  callerInfo.userName = name;
}

// A line typed at the sysop's keyboard with ordinary editing: backspace erases, Enter ends it,
// function keys are ignored.
std::string Door::ReadConsoleLine() {
  std::string line;
  for (;;) {
    while (!LocalKeyWaiting()) AwaitInput(WaitFor{}, kNothingDue);
    const std::uint8_t key = ReadLocalKey();
    if (key == 0) {
      if (LocalKeyWaiting()) (void)ReadLocalKey();
    } else if (key == kEnter) {
      LocalWrite("\r\n");
      return line;
    } else if (key == kBackspace || key == 127) {
      if (!line.empty()) {
        line.pop_back();
        LocalWrite("\b");
      }
    } else if (key >= 32 && line.size() < kMaxTextLength) {
      line.push_back(static_cast<char>(key));
      LocalWriteChar(key);
    }
  }
}

void Door::DoorExitHandler() {
  if (exitHandlerRan_) return;
  exitHandlerRan_ = true;
  DoorSetColor(PcColor::lightGray, PcColor::black);
  serial_.SerialClose();
  screen_.currentAttr = 7;
  screen_.FillRows(kFirstStatusRow, kScreenRows, 7);
  Present();
}

void Door::ReportUnlogged(std::string_view message) {
  // A file name from the sysop's files may hold control bytes: shown escaped, never acted on.
  const std::string visible = EscapeControlBytes(message);
  LocalWrite("\r\n");
  LocalWrite(visible);
  LocalWrite("\r\n");
  (void)platform_.console.ReportAfterClose(Cp437ToUtf8(visible));
}

void Door::ReportIoFailure(std::string_view detail) {
  const std::string report = "Input/output failure: " + std::string(detail);
  LocalWrite("\r\n");
  LocalWrite(report);
  LocalWrite("\r\n");
  (void)platform_.console.ReportAfterClose(EscapeControlBytes(report));
}

}  // namespace tallypay
