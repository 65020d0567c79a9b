// Sysop chat: the split screen (sysop above the banner, caller below, each half with its own
// cursor, word wrap and scrolling) when the caller's terminal shows ANSI, else the line chat; the
// screen from before the chat is rebuilt on both sides afterwards.
#include <string>

#include "doorkit/door.h"
#include "text/cp437.h"
#include "text/text.h"

namespace tallypay {

namespace {
constexpr std::uint8_t kFormFeed = 12;
constexpr int kWrapColumn = 80;        // a row takes 79 typed characters
constexpr int kSpaceBreakColumn = 79;  // a space typed here ends the row
constexpr long kStatusRefreshSeconds = 60;
constexpr int kChatWaitMilliseconds = 1000;

std::string Byte(std::uint8_t k) {
  return std::string(1, static_cast<char>(k));
}
}  // namespace

// A half of the split screen: its rows, the row typing resumes on after a scroll, its colour,
// and its cursor.
struct Door::ChatSide {
  int firstRow;
  int lastRow;
  int restartRow;
  int color;
  int row;
  int column = 1;
};

void Door::ChatMode() {
  inChat = true;
  chatStart_ = NowSeconds();
  const int column = screen_.Column();
  const int row = screen_.Row();
  const std::uint8_t attribute = screen_.currentAttr;
  SaveScreenRect(1, 1, kScreenColumns, kScreenRows, chatCopy_);

  if (callerInfo.ansiGraphics || DetectAnsi()) {
    // A terminal that answered the ANSI query gets the split screen with its cursor moves and
    // colours, even where the drop file said it shows no ANSI; the flag is back afterwards.
    const bool ansiBefore = callerInfo.ansiGraphics;
    callerInfo.ansiGraphics = true;
    SplitScreenChat();
    EndChat(column, row, attribute);
    callerInfo.ansiGraphics = ansiBefore;
  } else {
    LineChat();
    EndChat(column, row, attribute);
  }
}

void Door::SplitScreenChat() {
  // The halves need ANSI anyway, and a form feed clears nothing on a VT or xterm terminal.
  DoorWrite(kAnsiClearScreen);
  DoorGotoXY(1, 11);
  DoorSetColor(14, 0);
  DoorWrite(Repeat("═"_cp437, kScreenColumns));
  DoorGotoXY(33, 11);
  DoorWrite("[");
  DoorSetColor(10, 0);
  DoorWrite(" Chat Mode ");
  DoorSetColor(14, 0);
  DoorWrite("]");
  DoorGotoXY(1, 1);
  DoorSetColor(15, 0);

  ChatSide sysop{.firstRow = 1, .lastRow = 10, .restartRow = 5, .color = 15, .row = 1};
  ChatSide caller{.firstRow = 12, .lastRow = 21, .restartRow = 16, .color = 11, .row = 12};
  ChatSide* active = &sysop;
  auto activate = [&](ChatSide& side) {
    if (active == &side) return;
    active = &side;
    DoorSetColor(side.color, 0);
    DoorGotoXY(side.column, side.row);
  };

  for (;;) {
    if (LocalKeyWaiting()) {
      const std::uint8_t k = ChatKey(true);
      if (k == kFormFeed || k == 0) continue;
      activate(sysop);
      if (k == kEscape) return;
      ChatType(sysop, k);
    } else if (callerInfo.Remote() && serial_.SerialCharReady()) {
      const std::uint8_t k = ChatKey(false);
      if (k == kFormFeed) continue;
      activate(caller);
      ChatType(caller, k);  // an ESC from the caller is typed like any byte
    } else {
      // Carrier is watched while nobody types: a link that has gone would wake every wait at
      // once and the chat would spin.
      if (callerInfo.Remote() && !serial_.SerialCarrier()) LossOfCarrier();
      if (platform_.waiter.TerminationRequested()) EndDoor(0);
      Idle(kChatWaitMilliseconds, true, callerInfo.Remote());
    }
  }
}

// DoorGetKey's checks (status line, carrier), but the key comes from the side that has one: a
// sysop key that was carried out gives 0 instead of a wait for whatever comes next, so nothing
// the caller sends afterwards can land on the sysop's half.
std::uint8_t Door::ChatKey(bool local) {
  DrawStatusLine(false);
  if (callerInfo.Remote() && !serial_.SerialCarrier()) LossOfCarrier();
  if (local) return HandleLocalKey();
  return static_cast<std::uint8_t>(serial_.SerialReadByte());
}

void Door::ChatType(ChatSide& side, std::uint8_t k) {
  auto nextRow = [&] {
    side.column = 1;
    if (++side.row > side.lastRow) {
      ChatScroll(side.color);
      side.row = side.restartRow;
    }
    DoorGotoXY(side.column, side.row);
  };

  if (k == kEnter || (k == ' ' && side.column == kSpaceBreakColumn)) {
    nextRow();  // the space itself is not written
  } else if (k == kBackspace) {
    if (side.column != 1) {
      DoorWrite("\b \b");
      --side.column;
    }
  } else if (side.column != kWrapColumn) {
    DoorWrite(Byte(k));
    ++side.column;
  } else {
    std::string line;
    for (int column = 1; column < kWrapColumn; ++column) {
      line.push_back(static_cast<char>(screen_.Cells().At(column, side.row).character));
    }
    const std::string tail = ChatWordWrap(line, k);
    nextRow();
    DoorWrite(tail);
    side.column = static_cast<int>(tail.size()) + 1;
  }
}

// The unfinished word at the end of a full row, erased there with the space before it; it starts
// the next row with k after it.
std::string Door::ChatWordWrap(std::string_view line, std::uint8_t k) {
  if (k == ' ') return {};
  const std::size_t space = line.rfind(' ');
  if (space == std::string_view::npos) {
    DoorWriteLn("");
    return Byte(k);
  }
  DoorWrite(Repeat("\b \b", line.size() - space));
  return std::string(line.substr(space + 1)) + Byte(k);
}

// The half in colour 15 is rows 1-10 and keeps rows 7-10; the half in colour 11 is rows 12-21 and
// keeps rows 18-21. The kept rows move to the top of the half, in its colour.
void Door::ChatScroll(int color) {
  const int firstRow = color == 15 ? 1 : 12;
  const int keptRow = firstRow + 6;
  SaveScreenRect(1, keptRow, kScreenColumns, keptRow + 3, scrollRows_);
  DoorGotoXY(1, firstRow);
  for (int row = 0; row < 10; ++row) DoorWriteLn("\x1b[K");  // clears the row, moves down
  DoorGotoXY(1, firstRow);
  DoorSetColor(color, 0);
  std::string characters;
  for (const Cell& cell : scrollRows_) characters.push_back(static_cast<char>(cell.character));
  DoorWrite(characters);  // 80 a row, wrapping onto the next
}

void Door::LineChat() {
  DoorSetColor(13, 0);
  DoorWriteLn("");
  DoorWriteLn("Chat mode entered..........");
  DoorWriteLn("");

  auto type = [&](std::uint8_t k) {
    if (k == kEnter) {
      DoorWriteLn("");
      DoorWriteLn("");
    } else if (k == ' ' || k == kBackspace) {
      DoorWrite(Byte(k));
    } else {
      LineChatChar(k);
    }
  };

  for (;;) {
    // A caller who has gone ends the door without a word; so does a termination signal.
    if ((callerInfo.Remote() && !serial_.SerialCarrier()) ||
        platform_.waiter.TerminationRequested()) {
      EndDoor(0);
    }
    const long now = NowSeconds();
    if (SecondsBetween(chatStart_, now) > kStatusRefreshSeconds) {
      DrawStatusLine(false);
      chatStart_ = now;
    }
    bool typed = false;
    if (LocalKeyWaiting()) {
      typed = true;
      DoorSetColor(15, 0);
      const std::uint8_t k = HandleLocalKey();  // sysop keys are carried out and give 0
      if (k == kEscape) break;
      if (k != 0) type(k);
    }
    if (callerInfo.Remote() && serial_.SerialCharReady()) {
      typed = true;
      DoorSetColor(11, 0);
      type(static_cast<std::uint8_t>(serial_.SerialReadByte()));
    }
    if (!typed) Idle(kChatWaitMilliseconds, true, callerInfo.Remote());
  }

  inChat = false;
  DoorSetColor(13, 0);
  DoorWriteLn("");
  DoorWriteLn("Chat mode ended..........");
  Pause(1000);
}

// Word wrap of the line chat: a word that reaches column 80 moves to the next line. Column 1 is
// not examined for the space.
void Door::LineChatChar(std::uint8_t k) {
  if (screen_.Column() != kWrapColumn) {
    DoorWrite(Byte(k));
    return;
  }
  const int row = screen_.Row();
  int space = 0;
  for (int column = kWrapColumn - 1; column >= 2 && space == 0; --column) {
    if (screen_.Cells().At(column, row).character == ' ') space = column;
  }
  if (space == 0) {
    DoorWrite(Byte(k));
    return;
  }
  std::string word;
  for (int column = space + 1; column < kWrapColumn; ++column) {
    word.push_back(static_cast<char>(screen_.Cells().At(column, row).character));
  }
  DoorWrite(Repeat("\b \b", static_cast<std::size_t>(kWrapColumn - 1 - space)));
  DoorWriteLn(" ");
  DoorWrite(word);
  DoorWrite(Byte(k));
}

void Door::EndChat(int column, int row, std::uint8_t attribute) {
  inChat = false;
  DoorSetColor(attribute & 15, attribute >> 4);
  DoorClrScr();
  RepaintFromCopy(chatCopy_);
  DoorSetColor(attribute & 15, attribute >> 4);
  DoorWrite(" \b");
  DoorGotoXY(column, row);
}

}  // namespace tallypay
