// The two screen routines nearly every screen uses: blank lines and the continuation prompt.
#include "doorkit/door.h"
#include "text/cp437.h"

namespace tallypay {

using enum PcColor;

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
