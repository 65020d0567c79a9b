// Asking the caller's terminal what it shows: the RIP query and the ANSI cursor-position query,
// sent together and each erased again on a terminal that prints it instead of answering, so that
// the whole question takes one round trip of the link; and, when the setting asks for it, whether
// the terminal decodes UTF-8, in one more.
#include "doorkit/emulation_detection.h"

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
// "RIPSCRIP" and its six version characters, with room for a line end some terminals may add.
constexpr int kLongestRipVersion = 16;
// Once an answer has begun, the rest of it comes in the same round trip; a piece later than this
// is somebody's typing. Generous for 300 bps (a byte every 33 ms) and for a network's delayed
// segments.
constexpr std::uint64_t kPieceWaitMilliseconds = 500;
}  // namespace

std::string_view EmulationName(Emulation emulation) {
  switch (emulation) {
    case Emulation::rip:
      return "RIP";
    case Emulation::ansi:
      return "ANS";
    case Emulation::ascii:
      return "ASC";
  }
  return "ASC";
}

Result<EmulationSetting> ParseEmulationSetting(std::string_view text) {
  if (text.empty()) return EmulationSetting::probe;
  if (text == "ansi") return EmulationSetting::ansi;
  if (text == "ascii") return EmulationSetting::ascii;
  if (text == "rip") return EmulationSetting::rip;
  return Failure{"ERROR: TALLYPAY_EMULATION must be ansi, ascii or rip, not '" + std::string(text) +
                 "'!"};
}

void TerminalAnswer::Take(std::uint8_t byte) {
  switch (state_) {
    case State::waiting:
      if (byte == 'R' && ripAsked_) {
        kind_ = Kind::rip;
        state_ = State::ripVersion;
        length_ = 1;
      } else if (byte == kEscape) {
        kind_ = Kind::ansi;
        state_ = State::escape;
      }
      return;
    case State::ripVersion:
      if (byte == kEscape) {
        state_ = State::escape;
      } else if (((byte > ' ' && byte < 127) || byte == '\r' || byte == '\n') &&
                 length_ < kLongestRipVersion) {
        ++length_;
      } else {
        state_ = State::complete;
      }
      return;
    case State::escape:
      state_ = byte == '[' ? State::report : State::complete;
      length_ = 0;
      return;
    case State::report:
      // Parameter and intermediate bytes up to the final byte (0x40-0x7E) of the sequence.
      if (byte >= 0x20 && byte <= 0x3F && ++length_ < kLongestReport) return;
      state_ = State::complete;
      return;
    case State::complete:
      return;
  }
}

std::uint16_t Door::WaitSerialByte(std::uint16_t seconds) {
  // The wait ends on the tick that completes it.
  const std::uint64_t ticks = seconds * kTicksPerWaitSecond;
  return WaitSerialByteUntil(platform_.clock.Milliseconds() + (ticks * 10000 + 181) / 182);
}

std::uint16_t Door::WaitSerialByteUntil(std::uint64_t deadlineMilliseconds) {
  for (;;) {
    if (!serial_.SerialCarrier()) EndDoor(0);
    if (serial_.SerialCharReady()) return serial_.SerialReadByte();
    const std::uint64_t now = platform_.clock.Milliseconds();
    if (now >= deadlineMilliseconds) return kNoByte;
    // A sysop key must not end a probe's wait: it would end every one after it at once.
    AwaitInput(WaitFor{.console = false, .carrierLoss = CarrierLoss::quietly},
               static_cast<std::int64_t>(deadlineMilliseconds - now));
  }
}

namespace {
std::uint16_t AnswerTimeout(const CallerInfo& info) {
  // A link without a rate (a host's pseudo-terminal or socket) is as fast as any.
  return info.baudRate != 0 && info.baudRate < 2400 ? 6 : 3;
}
}  // namespace

std::uint64_t Door::AnswerDeadline() {
  const std::uint64_t ticks = AnswerTimeout(callerInfo) * kTicksPerWaitSecond;
  return platform_.clock.Milliseconds() + (ticks * 10000 + 181) / 182;
}

void Door::DiscardTypedAhead() {
  while (serial_.SerialCarrier() && serial_.SerialCharReady()) (void)serial_.SerialReadByte();
  callerKeys_.Clear();
}

TerminalAnswer::Kind Door::ReadTerminalAnswer(bool ripAsked) {
  TerminalAnswer answer(ripAsked);
  const std::uint64_t deadline = AnswerDeadline();
  while (answer.Found() == TerminalAnswer::Kind::none) {
    const std::uint16_t byte = WaitSerialByteUntil(deadline);
    if (byte == kNoByte) return TerminalAnswer::Kind::none;
    answer.Take(static_cast<std::uint8_t>(byte));
  }
  // Read to the answer's final byte, so that none of it is left to be taken for a key.
  while (!answer.Complete()) {
    const std::uint16_t byte =
        WaitSerialByteUntil(platform_.clock.Milliseconds() + kPieceWaitMilliseconds);
    if (byte == kNoByte) break;
    answer.Take(static_cast<std::uint8_t>(byte));
  }
  return answer.Found();
}

Emulation Door::DetectEmulation() {
  switch (emulationSetting_) {
    case EmulationSetting::rip:
      return Emulation::rip;
    case EmulationSetting::ascii:
      return Emulation::ascii;
    case EmulationSetting::ansi:
      DetectCharset();
      return Emulation::ansi;
    case EmulationSetting::probe:
      break;
  }
  if (!callerInfo.Remote()) return Emulation::ansi;
  DiscardTypedAhead();
  DoorWrite(std::string(kRipQuery) + Erasing(kRipQuery.size()) + std::string(kAnsiQuery) +
            Erasing(kAnsiQuery.size()));
  switch (ReadTerminalAnswer(true)) {
    case TerminalAnswer::Kind::rip:
      return Emulation::rip;
    case TerminalAnswer::Kind::ansi:
      DetectCharset();
      return Emulation::ansi;
    case TerminalAnswer::Kind::none:
      break;
  }
  return Emulation::ascii;
}

bool Door::DetectAnsi() {
  if (emulationSetting_ != EmulationSetting::probe) {
    return emulationSetting_ != EmulationSetting::ascii;
  }
  if (!callerInfo.Remote()) return true;
  DiscardTypedAhead();
  DoorWrite(std::string(kAnsiQuery) + Erasing(kAnsiQuery.size()));
  return ReadTerminalAnswer(false) == TerminalAnswer::Kind::ansi;
}

namespace {

struct CursorPosition {
  int row = 0;
  int column = 0;
  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

// The caller's cursor position as its terminal reports it (the bytes as read by the probes), or
// nothing when no report comes by the deadline.
std::optional<CursorPosition> ReadPositionReport(Door& door, std::uint64_t deadlineMilliseconds) {
  CursorPosition position;
  int* number = &position.row;
  enum class Part { escape, bracket, row, column } part = Part::escape;
  for (int taken = 0; taken < kLongestReport; ++taken) {
    const std::uint16_t byte = door.WaitSerialByteUntil(deadlineMilliseconds);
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
  DiscardTypedAhead();
  // One character of two bytes between two position queries, all at once: a cursor that moved
  // one column decodes UTF-8. The caller's screen alone: the local screen shows nothing of it.
  serial_.SerialSendText(std::string(kAnsiQuery) + std::string(kTwoByteCharacter) +
                         std::string(kAnsiQuery));
  const std::uint64_t deadline = AnswerDeadline();
  const std::optional<CursorPosition> before = ReadPositionReport(*this, deadline);
  const std::optional<CursorPosition> after =
      before ? ReadPositionReport(*this, deadline) : std::nullopt;
  // The character erased, whatever it showed as: back to where it was drawn, to the end of the
  // row; without a first report, the row it stands on holds nothing else of the door's.
  serial_.SerialSendText(before ? "\x1b[" + std::to_string(before->row) + ";" +
                                      std::to_string(before->column) + "H\x1b[K"
                                : std::string("\r\x1b[K"));
  if (after && *after == CursorPosition{before->row, before->column + 1}) {
    serial_.SetCharset(CallerCharset::utf8);
  }
}

}  // namespace tallypay
