// Completion screens, the note and the purchase log.
#include "orders/completion.h"

#include <string>

#include "doorkit/key_reader.h"
#include "orders/purchase_log.h"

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

void CompletePurchase(Door& door, Session& session, const ClockStamp& stamp) {
  door.DoorClrScr();
  const std::string_view method = session.paymentRecord.methodCode.View();
  if (method == "S" || method == "C") {
    door.WriteBlankLines(2);
    for (std::string_view line : kBankDraftCompletion) door.DoorWriteLn(line);
    door.WriteBlankLines(2);
    door.PressEnterPrompt();
  }
  door.DoorClrScr();
  door.DoorShowFile("THANKS_" + session.selectedLetter.Str() + "." + session.emulation.Str(),
                    false);
  door.PressEnterPrompt();
  AskPurchaseNote(door, session);
  door.FileSystem().AppendRecord(door.DoorFile("CHARGE.LOG"),
                                 BuildChargeLogEntry(session, door.Caller().userName, stamp),
                                 Privacy::ownerOnly);
}

void AskPurchaseNote(Door& door, Session& session) {
  door.DoorClrScr();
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
    const std::string line = door.DoorReadLineMax(kNoteLineLength);
    session.purchaseNote.lines[static_cast<std::size_t>(n - 1)] = line;
    if (line.empty()) break;
  }
}

}  // namespace tallypay
