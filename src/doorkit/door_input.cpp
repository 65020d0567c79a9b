// Caller input: one key from the sysop's keyboard or one byte from the caller, whichever comes
// first, with the door's own ends while it waits (carrier lost, three idle minutes, time used
// up), the sysop's keys, the line readers and the screen-file pager.
#include <algorithm>
#include <array>
#include <climits>
#include <string>

#include "doorkit/door.h"
#include "doorkit/door_files.h"
#include "doorkit/key_reader.h"
#include "doorkit/screen_lines.h"

namespace tallypay {

using enum PcColor;

namespace {
constexpr int kIdleLimitPeriods = 3;
constexpr long kIdlePeriodSeconds = 60;
constexpr std::string_view kMorePrompt = "<S>top, <N>onstop, <ENTER> to continue";
// How often a wait looks at a carrier that cannot wake it.
constexpr int kCarrierPollMilliseconds = 1000;
}  // namespace

// One key wait's minute timer and idle count; they start afresh on every DoorGetKey.
struct Door::KeyWait {
  long minuteStart;  // seconds since midnight
  int idleMinutes = 0;
  bool idleLimit = true;  // three idle minutes end the door
};

bool Door::LocalKeyWaiting() {
  return !heldLocalKeys_.empty() || platform_.console.KeyWaiting();
}

std::uint8_t Door::ReadLocalKey() {
  if (heldLocalKeys_.empty()) return platform_.console.ReadKey();
  const std::uint8_t key = heldLocalKeys_.front();
  heldLocalKeys_.pop_front();
  return key;
}

void Door::WaitWhileOutputHeld(WaitSet set, int milliseconds) {
  // The exit handler's last hand-over waits on the link alone: nothing may end the door again.
  if (exitHandlerRan_) {
    platform_.waiter.Wait(set, milliseconds);
    return;
  }
  DrawStatusLine(false);
  Present();
  set.consoleFd = platform_.console.PollFd();
  platform_.waiter.Wait(set, milliseconds);
  while (platform_.console.KeyWaiting()) {
    const std::uint8_t key = platform_.console.ReadKey();
    heldLocalKeys_.push_back(key);
    if (key != 0 || !platform_.console.KeyWaiting()) continue;
    const std::uint8_t code = platform_.console.ReadKey();
    if (code == scan::kF9) {
      // The caller holding output must not hold the sysop's hang-up too.
      serial_.AbandonOutput();
      EndDoor(0);
    }
    heldLocalKeys_.push_back(code);
  }
}

void Door::LossOfCarrier() {
  DoorGotoXY(1, 23);
  DoorSetColor(yellow, black);
  DoorWriteLn("");
  DoorWriteLn("Loss of Carrier Detected!  Returning to BBS!");
  EndDoor(0);
}

void Door::EndCallWithMessage(std::string_view message) {
  DoorGotoXY(1, 23);
  DoorSetColor(yellow, black);
  DoorWriteLn("");
  DoorWriteLn(message);
  Pause(1000);
  EndDoor(0);
}

void Door::EndIfCallGone(CarrierLoss loss) {
  // SerialCarrier also counts a termination signal as the carrier gone.
  if (callerInfo.Remote() && !serial_.SerialCarrier()) {
    if (loss == CarrierLoss::withMessage) LossOfCarrier();
    EndDoor(0);
  }
  if (platform_.waiter.TerminationRequested()) EndDoor(0);
}

void Door::AwaitInput(const WaitFor& what, std::int64_t dueMilliseconds) {
  // The time output takes to hand over counts against the time to the next check.
  const std::uint64_t start = platform_.clock.Milliseconds();
  // Output first: a write that fails is a lost carrier, which must not wait for the next check.
  serial_.Flush();
  EndIfCallGone(what.carrierLoss);
  Present();
  // What came in meanwhile (the carrier check takes the link's bytes into the ring) is the
  // waiting loop's at once: the descriptor has nothing more to wake the wait with.
  const bool link = callerInfo.Remote();
  if ((link && !serial_.Ring().Empty()) || (what.console && LocalKeyWaiting())) return;
  const auto spent = static_cast<std::int64_t>(platform_.clock.Milliseconds() - start);
  std::int64_t timeout = std::clamp<std::int64_t>(dueMilliseconds - spent, 0, INT_MAX);
  if (link && serial_.CarrierNeedsPolling()) {
    timeout = std::min<std::int64_t>(timeout, kCarrierPollMilliseconds);
  }
  WaitSet set;
  if (what.console) set.consoleFd = platform_.console.PollFd();
  if (link) set.linkFd = serial_.PollFd();
  platform_.waiter.Wait(set, static_cast<int>(timeout));
}

std::int64_t Door::KeyWaitChecks(KeyWait& wait) {
  const long now = NowSeconds();
  if (SecondsBetween(wait.minuteStart, now) > kIdlePeriodSeconds) {
    DrawStatusLine(false);  // keeps the minutes current
    wait.minuteStart = now;
    if (wait.idleLimit && ++wait.idleMinutes >= kIdleLimitPeriods) {
      EndCallWithMessage("Keyboard input time has expired!");
    }
  }
  if (MinutesLeft() < 1) EndCallWithMessage("Sorry, your time has expired!");
  if (serial_.DetectMultitasker() != 0) serial_.ReleaseTimeSlice();

  // Nothing changes between the checks but the clock: the next round is due when the period
  // has run (more than 60 whole seconds) or the minutes used reach the time left.
  const long periodEnds = kIdlePeriodSeconds + 1 - SecondsBetween(wait.minuteStart, now);
  const long timeEnds = statusLine_.SecondsLeft(now, callerInfo.timeLeft);
  return 1000 * std::max(1L, std::min(periodEnds, timeEnds));
}

std::uint8_t Door::DoorGetKey() {
  for (;;) {
    KeyWait wait{NowSeconds()};
    DrawStatusLine(false);
    // Carrier is looked at when the wait starts, and in every round after (a caller who hangs
    // up mid-wait must not hold the node for minutes).
    if (callerInfo.Remote()) EndIfCallGone(CarrierLoss::withMessage);
    while (!LocalKeyWaiting()) {
      if (callerInfo.Remote()) {
        if (const std::optional<std::uint8_t> key = TakeCallerKey()) return *key;
      }
      AwaitInput(WaitFor{}, std::min(KeyWaitChecks(wait), CallerKeyDue()));
    }
    if (const std::uint8_t key = HandleLocalKey(); key != 0) return key;
  }
}

std::optional<std::uint8_t> Door::DoorGetKeyWithin(std::int64_t milliseconds) {
  const std::uint64_t deadline =
      platform_.clock.Milliseconds() +
      static_cast<std::uint64_t>(std::max<std::int64_t>(0, milliseconds));
  KeyWait wait{.minuteStart = NowSeconds(), .idleMinutes = 0, .idleLimit = false};
  DrawStatusLine(false);
  if (callerInfo.Remote()) EndIfCallGone(CarrierLoss::withMessage);
  for (;;) {
    while (!LocalKeyWaiting()) {
      if (callerInfo.Remote()) {
        if (const std::optional<std::uint8_t> key = TakeCallerKey()) return key;
      }
      const std::uint64_t now = platform_.clock.Milliseconds();
      if (now >= deadline) return std::nullopt;
      const auto left = static_cast<std::int64_t>(deadline - now);
      AwaitInput(WaitFor{}, std::min({KeyWaitChecks(wait), CallerKeyDue(), left}));
    }
    if (const std::uint8_t key = HandleLocalKey(); key != 0) return key;
  }
}

std::optional<std::uint8_t> Door::TakeCallerKey() {
  // What is in the ring now arrived together: its bytes are one another's continuation. A port
  // that translates has decoded the caller's UTF-8 already.
  const std::uint64_t now = platform_.clock.Milliseconds();
  callerKeys_.DecodeUtf8(serial_.Charset() == CallerCharset::cp437);
  for (;;) {
    if (const std::optional<std::uint8_t> key = callerKeys_.Take()) return key;
    if (!serial_.SerialCharReady()) break;
    callerKeys_.Receive(static_cast<std::uint8_t>(serial_.SerialReadByte()), now);
  }
  callerKeys_.Expire(now);
  return callerKeys_.Take();
}

std::int64_t Door::CallerKeyDue() {
  const std::optional<std::uint64_t> left = callerKeys_.PauseLeft(platform_.clock.Milliseconds());
  return left ? static_cast<std::int64_t>(*left) : kNothingDue;
}

void Door::DropWaitingKeys() {
  if (callerInfo.Remote()) {
    serial_.DiscardReceived();
    callerKeys_.Clear();
  }
  while (LocalKeyWaiting()) (void)HandleLocalKey();
}

std::uint8_t Door::HandleLocalKey() {
  const std::uint8_t key = ReadLocalKey();
  if (key != 0) return key;
  const std::uint8_t code = LocalKeyWaiting() ? ReadLocalKey() : 0;
  switch (code) {
    case scan::kAltD:
      chatAndShell_.DosShell();
      break;
    case scan::kF6:
      callerInfo.timeLeft = static_cast<std::int16_t>(callerInfo.timeLeft - 5);
      DrawStatusLine(false);
      break;
    case scan::kF7:
      callerInfo.timeLeft = static_cast<std::int16_t>(callerInfo.timeLeft + 5);
      DrawStatusLine(false);
      break;
    case scan::kF9:
      EndDoor(0);
    case scan::kF10:
      if (!chatAndShell_.InChat()) chatAndShell_.ChatMode();
      break;
    case scan::kHome:
      statusLine_.SwitchVariant();
      DrawStatusLine(true);
      break;
    default:
      break;
  }
  return 0;
}

std::string Door::DoorReadLine() {
  std::string line;
  ReadLine(INT_MAX, line);
  return line;
}

std::string Door::DoorReadLineMax(std::int16_t maximum) {
  std::string line;
  DoorReadLineMax(maximum, line);
  return line;
}

void Door::DoorReadLineMax(std::int16_t maximum, std::string& line) {
  ReadLine(maximum <= 0 ? 80 : maximum, line);
}

// Keys up to CR, each echoed; BS takes back the last one. At the limit, and past the 255 a text
// holds, further keys are ignored without echo.
void Door::ReadLine(int limit, std::string& line) {
  line.clear();
  int count = 0;
  for (;;) {
    const std::uint8_t key = DoorGetKey();
    if (key == kBackspace) {
      if (!line.empty()) {
        line.pop_back();
        EchoBackspace();
        --count;
      }
    } else if (key == kEnter) {
      // A line that ends in the last column: the local cursor has moved on to the next row, a
      // VT-family terminal's waits in that column; the line end must leave both on the same row.
      if (callerInfo.ansiGraphics && !line.empty() && screen_.Column() == 1) {
        DoorGotoXY(1, screen_.Row());
      }
      break;
    } else if (count < limit && line.size() < kMaxTextLength) {
      line.push_back(static_cast<char>(key));
      DoorWrite(std::string(1, static_cast<char>(key)));
      ++count;
    }
  }
  DoorWriteLn("");
}

void Door::EchoBackspace() {
  // A line that ran past column 80 goes on in column 1 of the next row: the character to erase
  // is in the last column of the row above. A terminal of the VT family holds its cursor in the
  // last column after writing there (the DOS console has moved on already), so both cursors are
  // put there by position, the blank written, and both put back there for the next character.
  if (callerInfo.ansiGraphics && screen_.Column() == 1 && screen_.Row() > 1) {
    const int row = screen_.Row() - 1;
    DoorGotoXY(kScreenColumns, row);
    DoorWrite(" ");
    DoorGotoXY(kScreenColumns, row);
    return;
  }
  DoorWrite(Erasing(1));
}

bool Door::DoorShowFile(std::string_view name, bool pause) {
  // A missing screen file shows nothing, and so does one that is no regular file at all.
  FileResult<std::unique_ptr<FileReader>> opened = platform_.files.OpenReader(DoorFile(name));
  if (!opened) return false;
  FileReader& file = **opened;

  int lines = 0;
  bool nonstop = false;
  // Shows one line; false when the caller stops the file at the more-prompt.
  auto show = [&](std::string_view line) {
    DoorWriteLn(line);
    ++lines;
    if (!pause || lines < 24 || nonstop) return true;
    lines = 0;
    const PcColor foreground = DoorGetFg();
    const PcColor background = DoorGetBg();
    DoorSetColor(white, black);
    DoorWrite(kMorePrompt);
    DoorSetColor(foreground, background);
    const char key = ReadAcceptedKey(*this, "SN\r");
    if (key == 'S') return false;
    if (key == 'N') nonstop = true;
    DoorWrite(Erasing(kMorePrompt.size()));
    return true;
  };

  ScreenLines screenLines([&](std::string_view line, bool) { return show(line); });
  std::array<char, kScreenFilePiece> piece;
  for (bool first = true;; first = false) {
    const FileResult<std::size_t> got = file.Read(piece);
    if (!got) {
      // Nothing shown yet: skipped like a missing file. Halfway through, it is no screen file
      // the door can go on with.
      if (first) return false;
      FailOnFault(got.Error());
    }
    if (*got == 0) break;
    const ScreenLines::Next next = screenLines.Feed(std::string_view(piece.data(), *got));
    if (next == ScreenLines::Next::stopped) return true;
    if (next == ScreenLines::Next::ended) break;
  }
  screenLines.Finish();
  return true;
}

}  // namespace tallypay
