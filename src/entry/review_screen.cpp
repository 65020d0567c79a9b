// The review screens' shared pieces: the FINAL banner, one labelled line, the forms' loop, the
// command line and the error screen.
#include "entry/review_screen.h"

#include "doorkit/colored_pieces.h"
#include "doorkit/key_reader.h"
#include "text/cp437.h"

namespace tallypay {

using enum PcColor;

namespace {

struct BannerRow {
  PcColor colour;
  std::string_view text;
};

constexpr BannerRow kFinalBanner[] = {
    {lightBlue, "               ┌╦═══╦┐┌╦   ╦┐┌╦═══╦┐┌╦═══╦┐┌╦═══╦┐┌╔═══╦┐┌╦═══╦┐"_cp437},
    {yellow, "               │║     ├╬═══╬┤├╬═══╬┤│║   ║││║  ═╗┐│╬══   └╩═══╦┐"_cp437},
    {lightRed, "               └╩═══╩┘└╩   ╩┘└╩   ╩┘└╩   ╩┘└╩═══╩┘└╩═══╩┘└╩═══╩┘"_cp437},
};

constexpr std::string_view kTryAgain[] = {
    "  ERROR processing your purchase.  You didn't enter something correctly!!",
    "                         Please Try Again!!",
    "If you are entering all data correctly. Contact your sysop as soon as possible!!",
};

}  // namespace

void FinalHeader(Door& door) {
  door.DoorClrScr();
  door.DoorSetColor(green, black);
  door.DoorWriteLn("                                 F  I  N  A  L");
  for (const BannerRow& row : kFinalBanner) {
    door.DoorSetColor(row.colour, black);
    door.DoorWriteLn(row.text);
  }
  door.WriteBlankLines(1);
}

void ReviewLine(Door& door, std::string_view key, std::string_view label, std::string_view value) {
  WritePieces(door, {{lightBlue, "["}, {lightRed, key}, {lightBlue, "] "}, {yellow, label}});
  door.DoorSetColor(white, black);
  door.DoorWriteLn(value);
}

Purchase RunReviewForm(Door& door, Session& session, const ReviewForm& form) {
  std::string accepted = "QS";
  for (const ReviewItem& line : form.lines) {
    if (line.edit != nullptr) accepted.push_back(line.key);
  }
  for (;;) {
    FinalHeader(door);
    for (const ReviewItem& line : form.lines) {
      if (line.shown != nullptr && !line.shown(session.paymentRecord)) continue;
      ReviewLine(door, std::string_view(&line.key, 1), line.label, line.value(door, session));
    }
    door.WriteBlankLines(form.blankLines);
    form.check(session, door.Now());
    door.DoorWriteLn("           " + session.formError.Str());
    door.WriteBlankLines(1);
    FormCommandLine(door, form.editKeys);

    const char key = ReadAcceptedKey(door, accepted);
    if (key == 'Q') EndDoor(0);
    if (key != 'S') {
      for (const ReviewItem& line : form.lines) {
        if (line.key == key && line.edit != nullptr) {
          line.edit(door, session);
          break;
        }
      }
      continue;
    }
    form.check(session, door.Now());
    if (!session.formError.Empty()) FormErrorScreen(door, session, form.errorEnd);
    Purchase purchase = SelectedPurchase(session);
    if (form.beforeAccept != nullptr) form.beforeAccept(purchase.paymentRecord);
    return purchase;
  }
}

void FormCommandLine(Door& door, std::string_view keys) {
  WritePieces(door, {BarText("Commands:  Edit ["), BarKey(keys), BarText("]    ["), BarKey("Q"),
                     BarText("] = Quit Back To BBS    "), BarText("["), BarKey("S"),
                     BarText("] = Save & Continue")});
}

void FormErrorScreen(Door& door, const Session& session, ErrorScreenEnd end) {
  door.DoorClrScr();
  door.WriteBlankLines(2);
  door.DoorWriteLn("                     " + session.formError.Str());
  door.WriteBlankLines(2);
  for (std::string_view line : kTryAgain) door.DoorWriteLn(line);
  door.WriteBlankLines(3);
  if (end == ErrorScreenEnd::cardForm) {
    door.DoorSetColor(yellow, darkGray);
    door.WriteBlankLines(1);
  }
  door.PressEnterPrompt();
  EndDoor(0);
}

}  // namespace tallypay
