// Asking the caller's terminal what it shows: the RIP query and the ANSI cursor-position query,
// each erased again on a terminal that prints it instead of answering; and, when the setting asks
// for it, whether the terminal decodes UTF-8.
#include <optional>
#include <string>

#include "doorkit/door.h"
#include "text/text.h"

namespace tallypay {

namespace {
// A wait of s seconds counts s x 18 timer ticks.
constexpr std::uint64_t kTicksPerWaitSecond = 18;
constexpr std::uint16_t kNoByte = 0xFFFF;
// The queries, each followed by as many erasing backspaces as it has characters, so that a
// terminal that prints a query instead of answering it is left without it.
constexpr std::string_view kRipQuery = "\x1b[!";
constexpr std::string_view kAnsiQuery = "\x1b[6n";
// One character of two bytes in UTF-8 (e acute): a UTF-8 terminal shows one character, a code
// page 437 one (or any other of one byte a character) shows two.
constexpr std::string_view kTwoByteCharacter = "\xc3\xa9";
// A position report is ESC "[" row ";" column "R"; anything longer is no report.
constexpr int kLongestReport = 16;
}  // namespace

std::uint16_t Door::WaitSerialByte(std::uint16_t seconds) {
  const std::uint64_t deadline = platform_.clock.Ticks() + seconds * kTicksPerWaitSecond;
  for (;;) {
    if (!serial_.SerialCarrier()) EndDoor(0);
    if (serial_.SerialCharReady()) return serial_.SerialReadByte();
    const std::uint64_t now = platform_.clock.Ticks();
    if (now >= deadline) return kNoByte;
    // A sysop key must not end a probe's wait: it would end every one after it at once.
    const auto left = static_cast<std::int64_t>((deadline - now) * 10000 / 182 + 1);
    AwaitInput(WaitFor{.console = false, .carrierLoss = CarrierLoss::quietly}, left);
  }
}

namespace {
std::uint16_t AnswerTimeout(const CallerInfo& info) {
  // A link without a rate (a host's pseudo-terminal or socket) is as fast as any.
  return info.baudRate != 0 && info.baudRate < 2400 ? 6 : 3;
}
}  // namespace

bool Door::DetectRip() {
  if (!callerInfo.Remote()) return false;
  while (serial_.SerialCarrier() && serial_.SerialCharReady()) (void)serial_.SerialReadByte();
  callerKeys_.Clear();
  DoorWrite(std::string(kRipQuery) + Erasing(kRipQuery.size()));
  if (WaitSerialByte(AnswerTimeout(callerInfo)) != 'R') return false;
  while (serial_.SerialCarrier() && WaitSerialByte(1) != kNoByte) {
  }
  return true;
}

bool Door::DetectAnsi() {
  if (!callerInfo.Remote()) return true;
  while (serial_.SerialCarrier() && serial_.SerialCharReady()) (void)serial_.SerialReadByte();
  callerKeys_.Clear();
  DoorWrite(std::string(kAnsiQuery) + Erasing(kAnsiQuery.size()));
  if (WaitSerialByte(AnswerTimeout(callerInfo)) != kEscape) return false;
  while (serial_.SerialCarrier() && WaitSerialByte(1) != kNoByte) {
  }
  return true;
}

namespace {

struct CursorPosition {
  int row = 0;
  int column = 0;
  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

// The caller's cursor position as its terminal reports it (the bytes as read by the probes), or
// nothing when no report comes within the time-out.
std::optional<CursorPosition> ReadPositionReport(Door& door, std::uint16_t seconds) {
  CursorPosition position;
  int* number = &position.row;
  enum class Part { escape, bracket, row, column } part = Part::escape;
  for (int taken = 0; taken < kLongestReport; ++taken) {
    const std::uint16_t byte = door.WaitSerialByte(seconds);
    if (byte == kNoByte) return std::nullopt;
    switch (part) {
      case Part::escape:
        if (byte == kEscape) part = Part::bracket;
        break;
      case Part::bracket:
        part = byte == '[' ? Part::row : Part::escape;
        break;
      case Part::row:
      case Part::column:
        if (IsDigit(static_cast<char>(byte)) && *number < 1000) {
          *number = *number * 10 + (byte - '0');
        } else if (byte == ';' && part == Part::row) {
          part = Part::column;
          number = &position.column;
        } else if (byte == 'R' && part == Part::column) {
          return position;
        } else {
          return std::nullopt;
        }
        break;
    }
  }
  return std::nullopt;
}

}  // namespace

void Door::DetectCharset() {
  if (charsetSetting_ != CharsetSetting::automatic || !callerInfo.Remote()) return;
  while (serial_.SerialCarrier() && serial_.SerialCharReady()) (void)serial_.SerialReadByte();
  callerKeys_.Clear();
  // Between two position queries one character of two bytes: a cursor that moved one column
  // decodes UTF-8. The caller's screen alone: the local screen shows nothing of it.
  serial_.SerialSendText(kAnsiQuery);
  const std::uint16_t timeout = AnswerTimeout(callerInfo);
  const std::optional<CursorPosition> before = ReadPositionReport(*this, timeout);
  if (!before) return;
  serial_.SerialSendText(std::string(kTwoByteCharacter) + std::string(kAnsiQuery));
  const std::optional<CursorPosition> after = ReadPositionReport(*this, timeout);
  // The character erased, whatever it showed as: back to where it was drawn, to the end of the
  // row.
  serial_.SerialSendText("\x1b[" + std::to_string(before->row) + ";" +
                         std::to_string(before->column) + "H\x1b[K");
  if (after && *after == CursorPosition{before->row, before->column + 1}) {
    serial_.SetCharset(CallerCharset::utf8);
  }
}

}  // namespace tallypay
