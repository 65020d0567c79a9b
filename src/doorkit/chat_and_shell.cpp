// The sysop stepping into a call. Chat: the split screen (sysop above the banner, caller below,
// each half with its own cursor, word wrap and scrolling) when the caller's terminal shows ANSI,
// else the line chat. The shell: the caller is told, the console handed to the command
// interpreter. Both rebuild the door's screen on both sides afterwards, from copies of its cells.
#include "doorkit/chat_and_shell.h"

#include <algorithm>
#include <optional>
#include <string>

#include "doorkit/door.h"
#include "text/cp437.h"
#include "text/text.h"

namespace tallypay {

using enum PcColor;

// ---- Chat

namespace {
constexpr std::uint8_t kFormFeed = 12;
constexpr int kWrapColumn = 80;        // a row takes 79 typed characters
constexpr int kSpaceBreakColumn = 79;  // a space typed here ends the row
constexpr long kStatusRefreshSeconds = 60;

std::string Byte(std::uint8_t k) {
  return std::string(1, static_cast<char>(k));
}
}  // namespace

// A half of the split screen: its rows, the row typing resumes on after a scroll, its colour,
// and its cursor.
struct ChatAndShell::ChatSide {
  int firstRow;
  int lastRow;
  int restartRow;
  PcColor color;
  int row;
  int column = 1;
};

void ChatAndShell::ChatMode() {
  inChat_ = true;
  chatStart_ = door_.Now().SecondsSinceMidnight();
  const LocalScreen& screen = door_.Screen();
  const int column = screen.Column();
  const int row = screen.Row();
  const std::uint8_t attribute = screen.currentAttr;
  SaveScreenRect(1, 1, kScreenColumns, kScreenRows, chatCopy_);

  if (door_.Caller().ansiGraphics || door_.DetectAnsi()) {
    // A terminal that answered the ANSI query gets the split screen with its cursor moves and
    // colours, even where the drop file said it shows no ANSI; the flag is back afterwards.
    const bool ansiBefore = door_.Caller().ansiGraphics;
    door_.SetAnsiGraphics(true);
    SplitScreenChat();
    EndChat(column, row, attribute);
    door_.SetAnsiGraphics(ansiBefore);
  } else {
    LineChat();
    EndChat(column, row, attribute);
  }
}

void ChatAndShell::SplitScreenChat() {
  // The halves need ANSI anyway, and a form feed clears nothing on a VT or xterm terminal.
  door_.DoorWrite(kAnsiClearScreen);
  door_.DoorGotoXY(1, 11);
  door_.DoorSetColor(yellow, black);
  door_.DoorWrite(Repeat("═"_cp437, kScreenColumns));
  door_.DoorGotoXY(33, 11);
  door_.DoorWrite("[");
  door_.DoorSetColor(lightGreen, black);
  door_.DoorWrite(" Chat Mode ");
  door_.DoorSetColor(yellow, black);
  door_.DoorWrite("]");
  door_.DoorGotoXY(1, 1);
  door_.DoorSetColor(white, black);

  ChatSide sysop{.firstRow = 1, .lastRow = 10, .restartRow = 5, .color = white, .row = 1};
  ChatSide caller{.firstRow = 12, .lastRow = 21, .restartRow = 16, .color = lightCyan, .row = 12};
  ChatSide* active = &sysop;
  auto activate = [&](ChatSide& side) {
    if (active == &side) return;
    active = &side;
    door_.DoorSetColor(side.color, black);
    door_.DoorGotoXY(side.column, side.row);
  };

  const bool remote = door_.Caller().Remote();
  for (;;) {
    std::optional<std::uint8_t> fromCaller;
    if (console_.KeyWaiting()) {
      const std::uint8_t k = ChatKey();
      if (k == kFormFeed || k == 0) continue;
      activate(sysop);
      if (k == kEscape) return;
      ChatType(sysop, k);
    } else if (remote && (fromCaller = door_.TakeCallerKey())) {
      ChatChecks();
      if (*fromCaller == kFormFeed) continue;
      activate(caller);
      ChatType(caller, *fromCaller);  // an ESC from the caller is typed like any byte
    } else {
      // Nothing is due while nobody types (but the end of a key sequence left unfinished); the
      // status line is drawn with every key.
      door_.AwaitInput(WaitFor{}, remote ? door_.CallerKeyDue() : Door::kNothingDue);
    }
  }
}

// DoorGetKey's checks for each key of the split-screen chat: the status line and the carrier.
void ChatAndShell::ChatChecks() {
  door_.DrawStatusLine(false);
  if (door_.Caller().Remote()) door_.EndIfCallGone(CarrierLoss::withMessage);
}

// The sysop's key after DoorGetKey's checks: a sysop key that was carried out gives 0 instead of
// a wait for whatever comes next, so nothing the caller sends afterwards can land on the sysop's
// half.
std::uint8_t ChatAndShell::ChatKey() {
  ChatChecks();
  return door_.HandleLocalKey();
}

void ChatAndShell::ChatType(ChatSide& side, std::uint8_t k) {
  auto nextRow = [&] {
    side.column = 1;
    if (++side.row > side.lastRow) {
      ChatScroll(side);
      side.row = side.restartRow;
    }
    door_.DoorGotoXY(side.column, side.row);
  };

  if (k == kEnter || (k == ' ' && side.column == kSpaceBreakColumn)) {
    nextRow();  // the space itself is not written
  } else if (k == kBackspace) {
    if (side.column != 1) {
      door_.DoorWrite(Erasing(1));
      --side.column;
    }
  } else if (side.column != kWrapColumn) {
    door_.DoorWrite(Byte(k));
    ++side.column;
  } else {
    std::string line;
    for (int column = 1; column < kWrapColumn; ++column) {
      line.push_back(static_cast<char>(door_.Screen().Cells().At(column, side.row).character));
    }
    const std::string tail = ChatWordWrap(line, k);
    nextRow();
    door_.DoorWrite(tail);
    side.column = static_cast<int>(tail.size()) + 1;
  }
}

// The unfinished word at the end of a full row, erased there with the space before it; it starts
// the next row with k after it.
std::string ChatAndShell::ChatWordWrap(std::string_view line, std::uint8_t k) {
  if (k == ' ') return {};
  const std::size_t space = line.rfind(' ');
  if (space == std::string_view::npos) {
    door_.DoorWriteLn("");
    return Byte(k);
  }
  door_.DoorWrite(Erasing(line.size() - space));
  return std::string(line.substr(space + 1)) + Byte(k);
}

// A full half keeps its last four rows, which move to the top of the half, in its colour.
void ChatAndShell::ChatScroll(const ChatSide& side) {
  SaveScreenRect(1, side.lastRow - 3, kScreenColumns, side.lastRow, scrollRows_);
  door_.DoorGotoXY(1, side.firstRow);
  for (int row = side.firstRow; row <= side.lastRow; ++row) {
    door_.DoorWriteLn("\x1b[K");  // clears the row, moves down
  }
  door_.DoorGotoXY(1, side.firstRow);
  door_.DoorSetColor(side.color, black);
  std::string characters;
  for (const Cell& cell : scrollRows_) characters.push_back(static_cast<char>(cell.character));
  door_.DoorWrite(characters);  // 80 a row, wrapping onto the next
}

void ChatAndShell::LineChat() {
  door_.DoorSetColor(lightMagenta, black);
  door_.DoorWriteLn("");
  door_.DoorWriteLn("Chat mode entered..........");
  door_.DoorWriteLn("");

  auto type = [&](std::uint8_t k) {
    if (k == kEnter) {
      door_.DoorWriteLn("");
      door_.DoorWriteLn("");
    } else if (k == kBackspace) {
      door_.DoorWrite(Erasing(1));  // a bare BS leaves the character on the caller's screen
    } else if (k == ' ') {
      door_.DoorWrite(Byte(k));
    } else {
      LineChatChar(k);
    }
  };

  const bool remote = door_.Caller().Remote();
  for (;;) {
    // A caller who has gone ends the door without a word; so does a termination signal.
    door_.EndIfCallGone(CarrierLoss::quietly);
    const long now = door_.Now().SecondsSinceMidnight();
    if (SecondsBetween(chatStart_, now) > kStatusRefreshSeconds) {
      door_.DrawStatusLine(false);
      chatStart_ = now;
    }
    bool typed = false;
    if (console_.KeyWaiting()) {
      typed = true;
      door_.DoorSetColor(white, black);
      const std::uint8_t k = door_.HandleLocalKey();  // sysop keys are carried out and give 0
      if (k == kEscape) break;
      if (k != 0) type(k);
    }
    if (remote) {
      if (const std::optional<std::uint8_t> k = door_.TakeCallerKey()) {
        typed = true;
        door_.DoorSetColor(lightCyan, black);
        type(*k);
      }
    }
    if (!typed) {
      // Nothing else is due before the status line's next refresh (or the end of a key sequence
      // left unfinished).
      const long refreshIn = kStatusRefreshSeconds + 1 - SecondsBetween(chatStart_, now);
      const std::int64_t due = remote ? door_.CallerKeyDue() : Door::kNothingDue;
      door_.AwaitInput(WaitFor{.console = true, .carrierLoss = CarrierLoss::quietly},
                       std::min<std::int64_t>(1000 * refreshIn, due));
    }
  }

  inChat_ = false;
  door_.DoorSetColor(lightMagenta, black);
  door_.DoorWriteLn("");
  door_.DoorWriteLn("Chat mode ended..........");
  door_.Pause(1000);
}

// Word wrap of the line chat: a word that reaches column 80 moves to the next line. Column 1 is
// not examined for the space.
void ChatAndShell::LineChatChar(std::uint8_t k) {
  const LocalScreen& screen = door_.Screen();
  if (screen.Column() != kWrapColumn) {
    door_.DoorWrite(Byte(k));
    return;
  }
  const int row = screen.Row();
  int space = 0;
  for (int column = kWrapColumn - 1; column >= 2 && space == 0; --column) {
    if (screen.Cells().At(column, row).character == ' ') space = column;
  }
  if (space == 0) {
    door_.DoorWrite(Byte(k));
    return;
  }
  std::string word;
  for (int column = space + 1; column < kWrapColumn; ++column) {
    word.push_back(static_cast<char>(screen.Cells().At(column, row).character));
  }
  door_.DoorWrite(Erasing(static_cast<std::size_t>(kWrapColumn - 1 - space)));
  door_.DoorWriteLn(" ");
  door_.DoorWrite(word);
  door_.DoorWrite(Byte(k));
}

void ChatAndShell::EndChat(int column, int row, std::uint8_t attribute) {
  inChat_ = false;
  Rebuild(chatCopy_, column, row, attribute);
}

// ---- The shell. The link stays open meanwhile, so what the caller types waits in the kernel and
// the receive ring.

namespace {
constexpr std::string_view kShellNotice = "Type EXIT to return to the door.....";

// Takes the console back however the shell ends, so that a failure report is still seen.
class ConsoleHandedOver {
 public:
  ConsoleHandedOver(Console& console, std::string_view notice) : console_(console) {
    console_.Suspend(notice);
  }
  ConsoleHandedOver(const ConsoleHandedOver&) = delete;
  ConsoleHandedOver& operator=(const ConsoleHandedOver&) = delete;
  ~ConsoleHandedOver() { console_.Resume(); }

 private:
  Console& console_;
};
}  // namespace

void ChatAndShell::DosShell() {
  LocalScreen& screen = door_.Screen();
  const int column = screen.Column();
  const int row = screen.Row();
  const std::uint8_t attribute = screen.currentAttr;
  SaveScreenRect(1, 1, kScreenColumns, kScreenRows, shellCopy_);

  door_.DoorSetColor(yellow, black);
  door_.DoorWriteLn("");
  door_.DoorWriteLn("Your sysop has dropped to DOS.....");

  // The sysop's side only.
  screen.currentAttr = 7;
  screen.ClearWindow();
  door_.LocalWrite(kShellNotice);
  door_.LocalWrite("\r\n");
  // The caller's line must be out before the shell holds the door for as long as it runs.
  door_.Serial().Flush();
  door_.Present();
  {
    ConsoleHandedOver handedOver(console_, kShellNotice);
    // Comes back in the directory it started in; a directory that cannot be entered again is an
    // input/output failure that ends the door.
    shell_.Run();
  }

  RestoreScreenRect(1, 1, kScreenColumns, kScreenRows, shellCopy_);
  screen.GotoXY(column, row);
  screen.currentAttr = attribute;
  Rebuild(shellCopy_, column, row, attribute);
}

// ---- Whole-screen copies: rectangles of local cells saved and put back, and both sides
// repainted from a copy when chat or the shell is over.

namespace {
bool ValidRect(int column1, int row1, int column2, int row2, std::size_t cells) {
  if (column1 < 1 || row1 < 1 || column2 > kScreenColumns || row2 > kScreenRows) return false;
  if (column1 > column2 || row1 > row2) return false;
  return static_cast<std::size_t>((column2 - column1 + 1) * (row2 - row1 + 1)) <= cells;
}
}  // namespace

void ChatAndShell::SaveScreenRect(int column1, int row1, int column2, int row2,
                                  std::span<Cell> buffer) const {
  if (!ValidRect(column1, row1, column2, row2, buffer.size())) return;
  std::size_t next = 0;
  for (int row = row1; row <= row2; ++row) {
    for (int column = column1; column <= column2; ++column) {
      buffer[next++] = door_.Screen().Cells().At(column, row);
    }
  }
}

void ChatAndShell::RestoreScreenRect(int column1, int row1, int column2, int row2,
                                     std::span<const Cell> buffer) {
  if (!ValidRect(column1, row1, column2, row2, buffer.size())) return;
  std::size_t next = 0;
  for (int row = row1; row <= row2; ++row) {
    for (int column = column1; column <= column2; ++column) {
      door_.Screen().Cells().At(column, row) = buffer[next++];
    }
  }
}

// No line ends: each row fills 80 columns and the next follows by wrapping, on both sides. The
// last two cells of row 23 stay out, or the wrap after them would scroll the window.
void ChatAndShell::RepaintFromCopy(const ScreenCopy& copy) {
  const bool ansi = door_.Caller().ansiGraphics;
  std::string bytes;
  std::uint8_t last = 0;
  for (int row = 1; row <= kWindowRows; ++row) {
    const int columns = row == kWindowRows ? kScreenColumns - 2 : kScreenColumns;
    for (int column = 1; column <= columns; ++column) {
      const Cell& cell = copy[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)];
      if (ansi && cell.attribute != last) {
        last = cell.attribute;
        bytes += BuildSgr(last);
      }
      bytes.push_back(static_cast<char>(cell.character));
    }
  }
  door_.DoorWrite(bytes);
}

void ChatAndShell::Rebuild(const ScreenCopy& copy, int column, int row, std::uint8_t attribute) {
  door_.DoorSetColor(ForegroundOf(attribute), BackgroundOf(attribute));
  door_.DoorClrScr();
  RepaintFromCopy(copy);
  door_.DoorSetColor(ForegroundOf(attribute), BackgroundOf(attribute));
  door_.DoorWrite(" \b");
  door_.DoorGotoXY(column, row);
}

}  // namespace tallypay
