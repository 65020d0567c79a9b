// Caller output: every text is rendered on the local screen through the interpreter and, in a
// remote call, sent to the caller byte for byte. Colour and cursor sequences go out only with
// ANSI on.
#include <string>

#include "doorkit/door.h"
#include "text/cp437.h"

namespace tallypay {

using enum PcColor;

void Door::DoorWrite(std::string_view text) {
  LocalWrite(text);
  if (callerInfo.Remote()) serial_.SerialSendText(text);
}

void Door::DoorWriteLn(std::string_view text) {
  DoorWrite(text);
  const PcColor foreground = DoorGetFg();
  const PcColor background = DoorGetBg();
  DoorSetColor(lightGray, black);
  LocalWrite("\r\n");
  if (callerInfo.Remote()) serial_.SerialSendText("\r\n");
  DoorSetColor(foreground, background);
}

void Door::DoorWriteInt(std::int16_t value) {
  DoorWrite(std::to_string(value));
}

void Door::DoorSetColor(PcColor foreground, PcColor background) {
  if (!callerInfo.ansiGraphics) return;
  const std::uint8_t attribute = AttributeOf(foreground, background);
  // Between sequences the interpreter would only set the attribute from the SGR sequence, so it
  // is set directly; inside a sequence left open by earlier output the bytes go through it.
  if (interpreter_.CurrentState() == AnsiInterpreter::State::plain) {
    screen_.currentAttr = attribute;
    if (callerInfo.Remote()) serial_.SerialSendText(BuildSgr(attribute));
    return;
  }
  const std::string sgr = BuildSgr(attribute);
  LocalWrite(sgr);
  if (callerInfo.Remote()) serial_.SerialSendText(sgr);
}

void Door::DoorClrScr() {
  if (callerInfo.ansiGraphics) {
    DoorWrite(kAnsiClearScreen);
  } else {
    DoorWrite("\x0c");
  }
  DrawStatusLine(false);
}

void Door::DoorGotoXY(int column, int row) {
  if (!callerInfo.ansiGraphics) return;
  // cursor position: row;column
  DoorWrite("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
}

void Door::Present() {
  for (int bells = screen_.TakeBells(); bells > 0; --bells) platform_.console.Beep();
  platform_.console.Present(screen_.Cells(), screen_.Column(), screen_.Row(), cursorVisible_);
}

void Door::Pause(int milliseconds) {
  serial_.Flush();
  Present();
  platform_.clock.Sleep(milliseconds);
}

// ---- The two screen routines every screen uses: blank lines and the continuation prompt.

void Door::WriteBlankLines(std::int16_t count) {
  do {
    DoorWriteLn("");
  } while (--count > 0);
}

void Door::PressEnterPrompt() {
  DoorSetColor(yellow, darkGray);
  DoorWrite("                     ══> "_cp437);
  DoorSetColor(lightBlue, black);
  DoorWrite("  PRESS");
  DoorSetColor(lightRed, black);
  DoorWrite(" < ENTER > ");
  DoorSetColor(lightBlue, black);
  DoorWrite("TO CONTINUE  ");
  DoorSetColor(yellow, darkGray);
  DoorWriteLn(" <══"_cp437);
  DoorSetColor(yellow, black);
  (void)DoorGetKey();
}

}  // namespace tallypay
