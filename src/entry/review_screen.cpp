// The review screens' shared pieces: the FINAL banner, one labelled line, the command line, the
// error screen and the accept sequence.
#include "entry/review_screen.h"

#include "entry/payment_entries.h"
#include "orders/account_update.h"
#include "orders/completion.h"
#include "orders/order_record.h"
#include "text/cp437.h"

namespace tallypay {

namespace {

struct BannerRow {
  int colour;
  std::string_view text;
};

constexpr BannerRow kFinalBanner[] = {
    {9, "               ┌╦═══╦┐┌╦   ╦┐┌╦═══╦┐┌╦═══╦┐┌╦═══╦┐┌╔═══╦┐┌╦═══╦┐"_cp437},
    {14, "               │║     ├╬═══╬┤├╬═══╬┤│║   ║││║  ═╗┐│╬══   └╩═══╦┐"_cp437},
    {12, "               └╩═══╩┘└╩   ╩┘└╩   ╩┘└╩   ╩┘└╩═══╩┘└╩═══╩┘└╩═══╩┘"_cp437},
};

constexpr std::string_view kTryAgain[] = {
    "  ERROR processing your purchase.  You didn't enter something correctly!!",
    "                         Please Try Again!!",
    "If you are entering all data correctly. Contact your sysop as soon as possible!!",
};

}  // namespace

void FinalHeader(Door& door) {
  door.DoorClrScr();
  door.DoorSetColor(2, 0);
  door.DoorWriteLn("                                 F  I  N  A  L");
  for (const BannerRow& row : kFinalBanner) {
    door.DoorSetColor(row.colour, 0);
    door.DoorWriteLn(row.text);
  }
  door.WriteBlankLines(1);
}

void ReviewLine(Door& door, std::string_view key, std::string_view label, std::string_view value) {
  door.DoorSetColor(9, 0);
  door.DoorWrite("[");
  door.DoorSetColor(12, 0);
  door.DoorWrite(key);
  door.DoorSetColor(9, 0);
  door.DoorWrite("] ");
  door.DoorSetColor(14, 0);
  door.DoorWrite(label);
  door.DoorSetColor(15, 0);
  door.DoorWriteLn(value);
}

void FormCommandLine(Door& door, std::string_view keys) {
  door.DoorSetColor(10, 0);
  door.DoorWrite("Commands:  Edit [");
  door.DoorSetColor(12, 0);
  door.DoorWrite(keys);
  door.DoorSetColor(10, 0);
  door.DoorWrite("]    [");
  door.DoorSetColor(12, 0);
  door.DoorWrite("Q");
  door.DoorSetColor(10, 0);
  door.DoorWrite("] = Quit Back To BBS    ");
  door.DoorSetColor(10, 0);
  door.DoorWrite("[");
  door.DoorSetColor(12, 0);
  door.DoorWrite("S");
  door.DoorSetColor(10, 0);
  door.DoorWrite("] = Save & Continue");
}

void FormErrorScreen(Door& door, const Session& session, ErrorScreenEnd end) {
  door.DoorClrScr();
  door.WriteBlankLines(2);
  door.DoorWriteLn("                     " + session.formError.Str());
  door.WriteBlankLines(2);
  for (std::string_view line : kTryAgain) door.DoorWriteLn(line);
  door.WriteBlankLines(3);
  if (end == ErrorScreenEnd::cardForm) {
    door.DoorSetColor(14, 8);
    door.WriteBlankLines(1);
  }
  door.PressEnterPrompt();
  EndDoor(0);
}

void AcceptPurchase(Door& door, Session& session) {
  const ClockStamp stamp = WriteOrderRecord(door, session);
  UpdateCallerAccount(door, session);
  CompletePurchase(door, session, stamp);
  EndDoor(0);
}

}  // namespace tallypay
