// The main menu loop: MAIN screen and bar, the extended-description loop, the item's
// confirmation, and the payment menu for a confirmed item.
#include "menus/main_menu.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "doorkit/colored_pieces.h"
#include "doorkit/key_reader.h"
#include "menus/payment_menu.h"

namespace tallypay {

using enum PcColor;

namespace {

[[nodiscard]] std::string ScreenName(std::string_view base, const Session& session) {
  return std::string(base) + "." + session.emulation.Str();
}

// MAIN and EXTEND draw whole RIP scenes, which the pager must not interrupt.
[[nodiscard]] bool PagedInEmulation(const Session& session) {
  return session.emulation != "RIP";
}

enum class Bar { main, extended };

void DrawBar(Door& door, const Session& session, Bar bar) {
  door.DoorGotoXY(1, 23);
  WritePieces(door,
              {BarText("Commands ["), BarKey(session.menuLetters), BarText("]  ["), BarKey("Q")});
  if (bar == Bar::main) {
    WritePieces(door, {BarText("] = Quit  ["), BarKey("?"), BarText("] = Extended Discriptions ")});
  } else {
    WritePieces(door, {BarText("] = Quit Back To Main Menu -> ")});
  }
}

// An item letter, Q, or on the main bar "?"; every other key is ignored.
[[nodiscard]] char ReadBarKey(Door& door, const Session& session, Bar bar) {
  const std::string accepted = session.menuLetters.Str() + (bar == Bar::main ? "Q?" : "Q");
  return ReadAcceptedKey(door, accepted);
}

void ExtendedDescriptions(Door& door, const Session& session) {
  for (;;) {
    door.DoorClrScr();
    door.DoorShowFile(ScreenName("EXTEND", session), PagedInEmulation(session));
    DrawBar(door, session, Bar::extended);
    const char key = ReadBarKey(door, session, Bar::extended);
    if (key == 'Q') return;
    door.DoorClrScr();
    door.DoorShowFile(ScreenName(std::string("EXTEND_") + key, session), true);
    door.PressEnterPrompt();
  }
}

}  // namespace

Purchase MainMenu(Door& door, Session& session) {
  for (;;) {
    door.DoorShowFile(ScreenName("MAIN", session), PagedInEmulation(session));
    DrawBar(door, session, Bar::main);
    const char key = ReadBarKey(door, session, Bar::main);
    if (key == '?') {
      ExtendedDescriptions(door, session);
    } else if (key == 'Q') {
      EndDoor(1);
    } else {
      session.selectedLetter = std::string_view(&key, 1);
      session.selectedItem = static_cast<std::int16_t>(kMenuAlphabet.find(key) + 1);
      ConfirmItem(door, session);
    }
    if (session.purchaseDecision != 'Y') continue;
    if (std::optional<Purchase> purchase = PaymentMenu(door, session)) return std::move(*purchase);
  }
}

void ConfirmItem(Door& door, Session& session) {
  const SaleItem& item = session.itemTable.Item(session.selectedItem);
  door.DoorClrScr();
  door.WriteBlankLines(1);
  door.DoorSetColor(lightBlue, black);
  door.DoorWriteLn("You have chosen option :");
  door.WriteBlankLines(1);
  WritePieces(door, {{yellow, item.description}, {white, " Amount : "}});
  door.DoorSetColor(red, black);
  door.DoorWrite("$" + item.price.Str());
  door.WriteBlankLines(2);
  WritePieces(door, {BarText("Are you sure?  ["), BarKey("Y"), BarText("] = Yes  ["), BarKey("N"),
                     BarText("]=No ->")});
  // Q is taken as well, though the question does not offer it.
  session.purchaseDecision = ReadAcceptedKey(door, "YNQ");
}

}  // namespace tallypay
