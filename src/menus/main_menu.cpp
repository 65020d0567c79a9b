// The main menu loop: MAIN screen (or the door's own list of the items where the sysop has none)
// and bar, the extended-description loop, the item's confirmation, and the payment menu for a
// confirmed item.
#include "menus/main_menu.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "doorkit/colored_pieces.h"
#include "doorkit/key_reader.h"
#include "menus/payment_menu.h"
#include "text/text.h"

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

// Rows 3-22 take one item each; more items go in two columns, their descriptions cut to fit.
constexpr int kOneColumnItems = 20;
constexpr std::size_t kColumnWidth = 40;
constexpr std::size_t kTwoColumnDescription = 24;
// "[A] $  10.00  ": what comes before the description.
constexpr std::size_t kItemLead = 14;

// "[A] $  10.00  " and the description, cut to at most width characters.
void WriteMenuItem(Door& door, const Session& session, int n, std::size_t width) {
  const SaleItem& item = session.itemTable.Item(n);
  const std::string price = TrimBlanks(item.price);
  const std::string letter(1, kMenuAlphabet[static_cast<std::size_t>(n - 1)]);
  WritePieces(door, {{lightBlue, "["}, {lightRed, letter}, {lightBlue, "] "}});
  door.DoorSetColor(yellow, black);
  door.DoorWrite("$" + std::string(decltype(SaleItem::price)::kCapacity - price.size(), ' ') +
                 price + "  ");
  door.DoorSetColor(white, black);
  door.DoorWrite(item.description.View().substr(0, width));
}

// The door's own menu where the caller's emulation has no MAIN screen: a title and every item's
// letter, price and description, above the command bar's row.
void BuiltInMenu(Door& door, const Session& session) {
  door.DoorClrScr();
  const std::string bbs = TrimBlanks(door.Caller().bbsName).substr(0, 60);
  door.DoorSetColor(yellow, black);
  door.DoorWriteLn("  Items for sale" + (bbs.empty() ? std::string() : " at " + bbs));
  door.WriteBlankLines(1);
  const int count = session.itemTable.count;
  const bool oneColumn = count <= kOneColumnItems;
  const int rows = oneColumn ? count : (count + 1) / 2;
  for (int row = 1; row <= rows; ++row) {
    if (oneColumn) {
      door.DoorWrite("  ");
      WriteMenuItem(door, session, row, decltype(SaleItem::description)::kCapacity);
    } else {
      // Columns 2-39 and 41-78.
      door.DoorWrite(" ");
      WriteMenuItem(door, session, row, kTwoColumnDescription);
      if (row + rows <= count) {
        const std::size_t used =
            1 + kItemLead +
            std::min(session.itemTable.Item(row).description.Size(), kTwoColumnDescription);
        door.DoorWrite(std::string(kColumnWidth - used, ' '));
        WriteMenuItem(door, session, row + rows, kTwoColumnDescription);
      }
    }
    door.DoorWriteLn("");
  }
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

Purchase MainMenu(Door& door, Session& session, OnlineCheckout* checkout) {
  for (;;) {
    if (!door.DoorShowFile(ScreenName("MAIN", session), PagedInEmulation(session))) {
      BuiltInMenu(door, session);
    }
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
    if (std::optional<Purchase> purchase = PaymentMenu(door, session, checkout))
      return std::move(*purchase);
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
