// Caller input: one key from the sysop's keyboard or one byte from the caller, whichever comes
// first, with the door's own ends while it waits (carrier lost, three idle minutes, time used
// up), the sysop's keys, the line readers and the screen-file pager.
#include <algorithm>
#include <array>
#include <string>

#include "doorkit/door.h"
#include "doorkit/door_files.h"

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
  // A missing screen file shows nothing, and so does one that is no regular file at all.
  FileResult<std::unique_ptr<FileReader>> opened = platform_.files.OpenReader(DoorFile(name));
  if (!opened) return;
  FileReader& file = **opened;

  int lines = 0;
  bool nonstop = false;
  // Shows one line; false when the caller stops the file at the more-prompt.
  auto show = [&](std::string_view line) {
    DoorWriteLn(line);
    ++lines;
    if (!pause || lines < 24 || nonstop) return true;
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
    if (key == 'S') return false;
    if (key == 'N') nonstop = true;
    DoorWrite(Repeat("\b \b", 38));
    return true;
  };

  // The file is read a piece at a time, so its length costs no memory. A line ends at CR, with an
  // LF right after it belonging to the line end; an LF elsewhere is an ordinary character. Past
  // 255 characters the line is cut and the rest skipped. Ctrl-Z marks the end of the file. Even
  // an empty file shows one (empty) line.
  std::array<char, kScreenFilePiece> piece;
  std::string line;
  bool lineOpen = false;  // bytes of a line not shown yet
  bool shownAny = false;
  bool afterCr = false;
  bool ended = false;
  for (bool first = true; !ended; first = false) {
    const FileResult<std::size_t> got = file.Read(piece);
    if (!got) {
      // Nothing shown yet: skipped like a missing file. Halfway through, it is no screen file
      // the door can go on with.
      if (first) return;
      EndOnUnreadableFile(*this, got.Error());
    }
    if (*got == 0) break;
    std::string_view rest(piece.data(), *got);
    if (const auto end = rest.find('\x1a'); end != std::string_view::npos) {
      rest = rest.substr(0, end);
      ended = true;
    }
    while (!rest.empty()) {
      if (afterCr) {
        afterCr = false;
        if (rest.front() == '\n') {
          rest.remove_prefix(1);
          continue;
        }
      }
      const auto cr = rest.find('\r');
      const std::string_view text = rest.substr(0, cr);
      if (!text.empty()) {
        lineOpen = true;
        line.append(text.substr(0, kMaxTextLength - std::min(line.size(), kMaxTextLength)));
      }
      if (cr == std::string_view::npos) break;
      lineOpen = false;
      shownAny = true;
      if (!show(line)) return;
      line.clear();
      afterCr = true;
      rest.remove_prefix(cr + 1);
    }
  }
  if (lineOpen || !shownAny) (void)show(line);
}

}  // namespace tallypay
