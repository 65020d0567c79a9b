// The two screen routines nearly every screen uses: blank lines and the continuation prompt.
#include "doorkit/door.h"
#include "text/cp437.h"

namespace tallypay {

void Door::WriteBlankLines(std::int16_t count) {
  do {
    DoorWriteLn("");
  } while (--count > 0);
}

void Door::PressEnterPrompt() {
  DoorSetColor(14, 8);
  DoorWrite("                     ══> "_cp437);
  DoorSetColor(9, 0);
  DoorWrite("  PRESS");
  DoorSetColor(12, 0);
  DoorWrite(" < ENTER > ");
  DoorSetColor(9, 0);
  DoorWrite("TO CONTINUE  ");
  DoorSetColor(14, 8);
  DoorWriteLn(" <══"_cp437);
  DoorSetColor(14, 0);
  (void)DoorGetKey();
}

}  // namespace tallypay
