// Completion screens and the note.
#include "menus/completion_screens.h"

#include <string>

#include "doorkit/key_reader.h"

namespace tallypay {

using enum PcColor;

namespace {

constexpr std::string_view kBankDraftCompletion[] = {
    "           Your transaction is now complete.  You do not need to mail",
    "     your check,  all items are processed by Meridian Banking Systems, and",
    "                will appear in your next month's bank statement.",
    "",
    "      Thank you for using BBS Paywire by Meridian Banking Systems,",
    "                Brought to you by Kestrel Business Services, Inc.",
    "                                    - AND -",
    "                    Tallypay, the BBS door by the Tallypay team",
    "              Questions about your order?  Call (910) 555-0147",
};

constexpr int kNoteLines = 5;
constexpr std::int16_t kNoteLineLength = 70;

}  // namespace

void ShowCompletionScreens(Door& door, const Purchase& purchase, std::string_view emulation) {
  door.DoorClrScr();
  const std::string_view method = purchase.paymentRecord.methodCode.View();
  if (method == "S" || method == "C") {
    // A RIP scene is shown whole, other screens page by page.
    if (!door.DoorShowFile(std::string(kBankDraftCompletionScreen) + "." + std::string(emulation),
                           emulation != "RIP")) {
      door.WriteBlankLines(2);
      for (std::string_view line : kBankDraftCompletion) door.DoorWriteLn(line);
      door.WriteBlankLines(2);
    }
    door.PressEnterPrompt();
  }
  door.DoorClrScr();
  door.DoorShowFile("THANKS_" + purchase.letter.Str() + "." + std::string(emulation), false);
  door.PressEnterPrompt();
}

void AskPurchaseNote(Door& door, PurchaseNote& note, std::string_view orderNumber) {
  door.DoorClrScr();
  if (!orderNumber.empty()) {
    door.DoorWriteLn("Your order number is " + std::string(orderNumber));
    door.DoorWriteLn("");
  }
  door.DoorWriteLn("Would you like to leave " + door.Caller().sysopName.Str() + " a short note?");
  door.DoorWriteLn("Y/N");
  if (ReadAcceptedKey(door, "YN") == 'N') return;

  door.DoorClrScr();
  door.DoorSetColor(lightRed, black);
  door.DoorWrite("You may now enter your Note!");
  door.DoorSetColor(cyan, darkGray);
  door.DoorWrite("  [ PRESS ENTER ]");
  door.DoorSetColor(lightBlue, black);
  door.DoorWriteLn(" ON BLANK LINE WHEN FINISHED");
  door.DoorWriteLn("");
  door.DoorWriteLn("                  YOU HAVE 5 LINES TO ENTER YOUR MESSAGE");
  door.WriteBlankLines(2);
  door.DoorSetColor(yellow, black);
  for (int n = 1; n <= kNoteLines; ++n) {
    door.DoorWrite(std::to_string(n) + "->");
    door.DoorReadLineMax(kNoteLineLength, note.typing);
    Text<75>& line = note.lines[static_cast<std::size_t>(n - 1)];
    line = note.typing;
    note.typing.clear();
    if (line.Empty()) break;
  }
}

}  // namespace tallypay
