// The title screens: a RIPscrip scene with a continue button, an ANSI screen with the product's
// name in block letters, and the same in plain text; each waits for one key.
#include "app/intro_screens.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "text/cp437.h"

namespace tallypay {

using enum PcColor;

namespace {

// TALLYPAY in block letters, one text per row.
constexpr std::array<std::string_view, 3> kBlockLetters = {
    "╔═╦═╗  ╔═══╗  ╦      ╦      ╦   ╦  ╔═══╗  ╔═══╗  ╦   ╦"_cp437,
    "  ║    ╠═══╣  ║      ║      ╚═╦═╝  ╠═══╝  ╠═══╣  ╚═╦═╝"_cp437,
    "  ╩    ╩   ╩  ╩═══╝  ╩═══╝    ╩    ╩      ╩   ╩    ╩"_cp437,
};

constexpr std::array<std::string_view, 3> kTitleLines = {
    "                           The Tallypay Payment Door",
    "                Pay By Credit Card, Checking Account Or Savings",
    "                     Buy Your BBS Access Online, In Minutes",
};

// The credit line in three pieces: the middle word stands out on the ANSI screen.
constexpr std::string_view kCreditLead = "                         Tallypay by the ";
constexpr std::string_view kCreditWord = "Tallypay";
constexpr std::string_view kCreditTail = " team";

// Each row in its colour, or in the colour before it where there is none.
void WriteBlockLetters(Door& door, std::string_view indent,
                       const std::array<std::optional<PcColor>, 3>& colors) {
  for (std::size_t row = 0; row < kBlockLetters.size(); ++row) {
    if (colors[row]) door.DoorSetColor(*colors[row], black);
    door.DoorWriteLn(std::string(indent) + std::string(kBlockLetters[row]));
  }
}

void WriteTitleLines(Door& door) {
  for (const std::string_view line : kTitleLines) door.DoorWriteLn(line);
}

}  // namespace

void IntroRip(Door& door) {
  door.DoorWriteLn("!*|1K");
  door.DoorWriteLn(
      "!|w0000271610|v0000HR9P|*|1K|1B00000200M8020C080F080B000A0E07000000|=00000001|W00");
  door.DoorWriteLn("!|Y00000100|1U0A0AHI281U00<><>|1B000002030E020F080F080700020407000000");
  door.DoorWriteLn("");
  door.DoorWriteLn("!|1U508WCT9D1V00<>Click On Me To Continue<>C|Y04000500|c0C|@640ATallypay");
  door.DoorWriteLn("");
  door.DoorWriteLn("!|Y01000200|c09|@5U2ATallypay by the");
  door.DoorWriteLn("!|c04|@A82ATallypay team|#|#|#|Y00000100|c00");
  door.DoorWriteLn(
      "!|Y02000200|c0E|@1C5CCredit Card, Checking and Savings Payments|c0B|@3Q6K"
      "Version " TALLYPAY_VERSION "|w0000271610|#|#|#");
  door.WriteBlankLines(8);
  // The button sends C; any key goes on.
  (void)door.DoorGetKey();
}

void IntroAnsi(Door& door) {
  door.DoorClrScr();
  door.DoorClrScr();
  door.WriteBlankLines(2);
  WriteBlockLetters(door, "     ", {blue, yellow, lightRed});
  door.WriteBlankLines(1);
  WriteTitleLines(door);
  door.WriteBlankLines(1);
  door.DoorSetColor(magenta, black);
  door.DoorWrite(kCreditLead);
  door.DoorSetColor(lightBlue, black);
  door.DoorWrite(kCreditWord);
  door.DoorSetColor(magenta, black);
  door.DoorWriteLn(kCreditTail);
  door.WriteBlankLines(8);
  door.PressEnterPrompt();
}

void IntroAscii(Door& door) {
  door.DoorWriteLn("");
  WriteBlockLetters(door, "      ", {});
  door.DoorWriteLn("");
  door.WriteBlankLines(1);
  WriteTitleLines(door);
  door.WriteBlankLines(1);
  door.DoorWriteLn(std::string(kCreditLead) + std::string(kCreditWord) + std::string(kCreditTail));
  door.WriteBlankLines(8);
  door.WriteBlankLines(2);
  door.DoorWriteLn("                     ══>   PRESS < ENTER > TO CONTINUE   <══"_cp437);
  (void)door.DoorGetKey();
}

void ShowIntro(Door& door, Session& session) {
  if (session.chargeConfig.introOption == "BYPASS") return;
  if (session.emulation == "RIP") {
    IntroRip(door);
  } else if (session.emulation == "ANS") {
    IntroAnsi(door);
  } else if (session.emulation == "ASC") {
    IntroAscii(door);
  }
}

}  // namespace tallypay
