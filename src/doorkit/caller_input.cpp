// Caller input: one key from the sysop's keyboard or one byte from the caller, whichever comes
// first, with the door's own ends while it waits (carrier lost, three idle minutes, time used
// up), the sysop's keys, the line readers and the screen-file pager.
#include <string>

#include "doorkit/door.h"
#include "platform/files.h"

namespace tallypay {

namespace {
constexpr int kIdleLimitPeriods = 3;
constexpr long kIdlePeriodSeconds = 60;
constexpr std::size_t kMaxTextLength = 255;
}  // namespace

bool Door::LocalKeyWaiting() {
  return platform_.console.KeyWaiting();
}

void Door::LossOfCarrier() {
  DoorGotoXY(1, 23);
  DoorSetColor(14, 0);
  DoorWriteLn("");
  DoorWriteLn("Loss of Carrier Detected!  Returning to BBS!");
  EndDoor(0);
}

void Door::EndCallWithMessage(std::string_view message) {
  DoorGotoXY(1, 23);
  DoorSetColor(14, 0);
  DoorWriteLn("");
  DoorWriteLn(message);
  Pause(1000);
  EndDoor(0);
}

void Door::WaitChecks(long& minuteStart, int& idleMinutes) {
  const long now = NowSeconds();
  if (SecondsBetween(minuteStart, now) > kIdlePeriodSeconds) {
    DrawStatusLine(false);  // keeps the minutes current
    minuteStart = now;
    if (++idleMinutes >= kIdleLimitPeriods) EndCallWithMessage("Keyboard input time has expired!");
  }
  if (MinutesLeft() < 1) EndCallWithMessage("Sorry, your time has expired!");
  // A caller who hangs up mid-wait must not hold the node for minutes: carrier is checked in
  // every round, not only when the wait starts.
  if (callerInfo.Remote() && !serial_.SerialCarrier()) LossOfCarrier();
  if (platform_.waiter.TerminationRequested()) {
    if (callerInfo.Remote()) LossOfCarrier();
    EndDoor(0);
  }
  if (serial_.DetectMultitasker() != 0) serial_.ReleaseTimeSlice();
  Idle(1000, true, callerInfo.Remote());
}

std::uint8_t Door::DoorGetKey() {
  for (;;) {
    long minuteStart = NowSeconds();
    DrawStatusLine(false);
    int idleMinutes = 0;
    if (callerInfo.Remote()) {
      if (!serial_.SerialCarrier()) LossOfCarrier();
      while (!LocalKeyWaiting() && !serial_.SerialCharReady()) WaitChecks(minuteStart, idleMinutes);
      if (!LocalKeyWaiting()) return static_cast<std::uint8_t>(serial_.SerialReadByte());
    } else {
      while (!LocalKeyWaiting()) WaitChecks(minuteStart, idleMinutes);
    }
    if (const std::uint8_t key = HandleLocalKey(); key != 0) return key;
  }
}

std::uint8_t Door::HandleLocalKey() {
  const std::uint8_t key = platform_.console.ReadKey();
  if (key != 0) return key;
  const std::uint8_t code = LocalKeyWaiting() ? platform_.console.ReadKey() : 0;
  switch (code) {
    case scan::kAltD:
      DosShell();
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
      if (!inChat) ChatMode();
      break;
    case scan::kHome:
      statusVariant = 1 - statusVariant;
      DrawStatusLine(true);
      break;
    default:
      break;
  }
  return 0;
}

std::string Door::DoorReadLine() {
  std::string line;
  for (;;) {
    const std::uint8_t key = DoorGetKey();
    if (key == kBackspace) {
      if (!line.empty()) {
        line.pop_back();
        DoorWrite("\b");
      }
    } else if (key == kEnter) {
      break;
    } else {
      if (line.size() < kMaxTextLength) line.push_back(static_cast<char>(key));
      DoorWrite(std::string(1, static_cast<char>(key)));
    }
  }
  DoorWriteLn("");
  return line;
}

std::string Door::DoorReadLineMax(std::int16_t maximum) {
  const int limit = maximum <= 0 ? 80 : maximum;
  std::string line;
  int count = 0;
  for (;;) {
    const std::uint8_t key = DoorGetKey();
    if (key == kBackspace) {
      if (!line.empty()) {
        line.pop_back();
        DoorWrite("\b");
        --count;
      }
    } else if (key == kEnter) {
      break;
    } else if (count < limit) {
      if (line.size() < kMaxTextLength) line.push_back(static_cast<char>(key));
      DoorWrite(std::string(1, static_cast<char>(key)));
      ++count;
    }
  }
  DoorWriteLn("");
  return line;
}

void Door::DoorShowFile(std::string_view name, bool pause) {
  const std::optional<std::string> content = files::ReadAll(DoorFile(name));
  if (!content) return;
  // Ctrl-Z marks the end of the file.
  std::string_view rest(*content);
  if (const auto end = rest.find('\x1a'); end != std::string_view::npos) rest = rest.substr(0, end);

  int lines = 0;
  bool nonstop = false;
  do {
    // A line ends at CR, with an LF right after it belonging to the line end; an LF elsewhere is
    // an ordinary character. Past 255 characters the line is cut and the rest skipped.
    const auto cr = rest.find('\r');
    std::string_view line = rest.substr(0, cr);
    rest.remove_prefix(cr == std::string_view::npos ? rest.size() : cr + 1);
    if (cr != std::string_view::npos && !rest.empty() && rest.front() == '\n')
      rest.remove_prefix(1);
    if (line.size() > kMaxTextLength) line = line.substr(0, kMaxTextLength);
    DoorWriteLn(line);
    ++lines;

    if (pause && lines >= 24 && !nonstop) {
      lines = 0;
      const int foreground = DoorGetFg();
      const int background = DoorGetBg();
      DoorSetColor(15, 0);
      DoorWrite("<S>top, <N>onstop, <ENTER> to continue");
      DoorSetColor(foreground, background);
      std::uint8_t key = 0;
      do {
        key = static_cast<std::uint8_t>(UpperCaseChar(static_cast<char>(DoorGetKey())));
      } while (key != 'S' && key != 'N' && key != kEnter);
      if (key == 'S') return;
      if (key == 'N') nonstop = true;
      DoorWrite(Repeat("\b \b", 38));
    }
  } while (!rest.empty());
}

}  // namespace tallypay
