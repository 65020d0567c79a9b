// Asking the caller's terminal what it shows: the RIP query and the ANSI cursor-position query,
// each erased again on a terminal that prints it instead of answering.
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
  DoorWrite(std::string(kRipQuery) + Erasing(kRipQuery.size()));
  if (WaitSerialByte(AnswerTimeout(callerInfo)) != 'R') return false;
  while (serial_.SerialCarrier() && WaitSerialByte(1) != kNoByte) {
  }
  return true;
}

bool Door::DetectAnsi() {
  if (!callerInfo.Remote()) return true;
  while (serial_.SerialCarrier() && serial_.SerialCharReady()) (void)serial_.SerialReadByte();
  DoorWrite(std::string(kAnsiQuery) + Erasing(kAnsiQuery.size()));
  if (WaitSerialByte(AnswerTimeout(callerInfo)) != kEscape) return false;
  while (serial_.SerialCarrier() && WaitSerialByte(1) != kNoByte) {
  }
  return true;
}

}  // namespace tallypay
