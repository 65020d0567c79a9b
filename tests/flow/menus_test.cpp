// The main menu, the item confirmation and the payment-method menu on a remote ANSI call, driven
// by the caller's keys, with the sysop's screen files in the door's directory.
#include <gtest/gtest.h>

#include "app/charge_config.h"
#include "doorkit/ansi_interpreter.h"
#include "menus/main_menu.h"
#include "menus/payment_menu.h"
#include "support/door_fixture.h"
#include "text/cp437.h"

namespace tallypay::testing {
namespace {

// Code-page-437 bytes of a screen text, as a string to build expected rows with.
std::string Bytes(std::string_view text) {
  return std::string(text);
}

std::vector<ItemFields> NumberedItems(int count) {
  std::vector<ItemFields> items;
  for (int n = 1; n <= count; ++n) {
    items.push_back({"  " + std::to_string(n) + ".00", "10", "20", "Item " + std::to_string(n)});
  }
  return items;
}

// A door with the screen files and a session as start-up leaves it, for one run of MainMenu.
class MenuDoor {
 public:
  MenuDoor() {
    fixture.StandardFiles(SfDoorsFields{.baudRate = 9600, .comPort = 1});
    fixture.dir.Write("MAIN.ANS", "MAIN SCREEN\r\n");
    fixture.dir.Write("EXTEND.ANS", "EXTEND INDEX\r\n");
    fixture.dir.Write("EXTEND_C.ANS", "ABOUT ITEM C\r\n");
    fixture.dir.Write("TRANS.ANS", "PAYMENT METHODS\r\n");
    Items(SampleItems());
    session.emulation = "ANS";
  }
  void Items(const std::vector<ItemFields>& items) {
    session.itemTable = ParseChargeConfig(ChargeConfigText(items)).itemTable;
    session.menuLetters = BuildMenuLetters(session.itemTable.count);
  }
  DoorRun Play(std::string_view keys) {
    fixture.Caller(keys);
    return fixture.RunKit([&](Door& door) { (void)MainMenu(door, session, nullptr); });
  }

  DoorFixture fixture;
  Session session;
};

class Menus : public ::testing::Test, public MenuDoor {
 protected:
  // What the caller received, the screens in the order shown.
  static bool InOrder(std::string_view bytes, std::initializer_list<std::string_view> pieces) {
    std::size_t at = 0;
    for (const std::string_view piece : pieces) {
      at = bytes.find(piece, at);
      if (at == std::string_view::npos) return false;
      at += piece.size();
    }
    return true;
  }
  static bool Has(std::string_view bytes, std::string_view piece) {
    return bytes.find(piece) != std::string_view::npos;
  }
};

TEST_F(Menus, QuitAtTheMainBar) {
  const DoorRun run = Play("Q");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.screen.RowText(1), "MAIN SCREEN");
  EXPECT_EQ(run.screen.RowText(23), "Commands [ABCDE]  [Q] = Quit  [?] = Extended Discriptions");
  // Bar colours: texts 10, keys 12.
  const std::pair<int, int> colors[] = {{1, 10},  {11, 12}, {15, 12}, {16, 10},
                                        {20, 12}, {31, 10}, {32, 12}, {57, 10}};
  for (const auto& [column, attribute] : colors) {
    SCOPED_TRACE(column);
    EXPECT_EQ(run.screen.At(column, 23).attribute, attribute);
  }
  EXPECT_TRUE(Has(run.callerBytes, "\x1b[23;1H"));
}

TEST_F(Menus, ExtendedDescriptionsThenBackAndQuit) {
  // f is past the five items and is ignored, at both bars.
  const DoorRun run = Play(
      "?fc\rq"
      "fq");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(
      InOrder(run.callerBytes,
              {"MAIN SCREEN", "EXTEND INDEX", "] = Quit Back To Main Menu -> ", "ABOUT ITEM C",
               "TO CONTINUE", "EXTEND INDEX", "MAIN SCREEN", "Extended Discriptions "}));
  EXPECT_FALSE(Has(run.callerBytes, "You have chosen option :"));
  EXPECT_EQ(session.selectedItem, 0);
}

TEST_F(Menus, ConfirmationScreen) {
  const DoorRun run = Play("c");
  const CellBuffer& cells = run.screenAtEnd;
  EXPECT_EQ(cells.RowText(2), "You have chosen option :");
  EXPECT_EQ(cells.RowText(4), "Gold Membership, One Year Amount : $  25.00");
  EXPECT_EQ(cells.RowText(6), "Are you sure?  [Y] = Yes  [N]=No ->");
  const std::tuple<int, int, int> colors[] = {
      {1, 2, 9}, {1, 4, 14}, {26, 4, 15}, {36, 4, 4}, {1, 6, 10}, {17, 6, 12}, {28, 6, 12},
  };
  for (const auto& [column, row, attribute] : colors) {
    SCOPED_TRACE(::testing::Message() << "column " << column << " row " << row);
    EXPECT_EQ(cells.At(column, row).attribute, attribute);
  }
  EXPECT_EQ(session.selectedItem, 3);
  EXPECT_EQ(session.selectedLetter, "C");
}

TEST_F(Menus, SeventeenItemsAndMoreSkipQ) {
  Items(NumberedItems(25));
  // N and Q at the confirmation both go back to the menu, with no screen clear before it.
  const DoorRun run = Play("rxnzqQ");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(Has(run.screen.RowText(23), "Commands [ABCDEFGHIJKLMNOPRSTUVWXYZ]  [Q]"));
  EXPECT_TRUE(InOrder(run.callerBytes,
                      {"Item 17", "]=No ->", "MAIN SCREEN", "Item 25", "]=No ->", "MAIN SCREEN"}));
  EXPECT_TRUE(Has(run.callerBytes, std::string(BuildSgr(10)) + "]=No ->MAIN SCREEN"));
  EXPECT_EQ(session.selectedItem, 25);
  EXPECT_EQ(session.selectedLetter, "Z");
  EXPECT_EQ(session.purchaseDecision, 'Q');
}

TEST_F(Menus, QuitAtThePaymentMenuReturnsToTheMainMenu) {
  const DoorRun run = Play("ay50xqq");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(InOrder(run.callerBytes, {"PAYMENT METHODS", "Commands:  [", "1-4", "]    [", "Q",
                                        "] = Quit To Main Menu", "MAIN SCREEN"}));
  EXPECT_EQ(session.purchaseDecision, 'N');
  EXPECT_FALSE(Has(run.callerBytes, "Please Read Carefully"));
}

TEST_F(Menus, RefusedReadinessReturnsToTheMainMenu) {
  struct Case {
    std::string keys;
    const char* requirement;
    const char* methodCode;
    const char* holderKind;
  };
  const Case cases[] = {
      {"ay2\rn", "You will need a CHECK to complete this purchase!", "C", ""},
      {"ay4\rQ", "You will need a CHECK to complete this purchase!", "C", ""},
      {"aY3\rx", "You will need a DEPOSIT SLIP or a PASSBOOK to complete this transaction!", "S",
       "P"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    MenuDoor door;
    const DoorRun run = door.Play(c.keys + "q");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(InOrder(run.callerBytes,
                        {"BBS Paywire (TM) By Meridian Banking Systems", "TO CONTINUE",
                         c.requirement, "Are you ready to make this transaction?", "MAIN SCREEN"}));
    EXPECT_EQ(door.session.paymentRecord.methodCode, c.methodCode);
    EXPECT_EQ(door.session.paymentRecord.holderKind, c.holderKind);
    EXPECT_EQ(door.session.purchaseDecision, 'N');
  }
}

// Where each method has got to when the caller stops typing.
TEST_F(Menus, EachMethodStartsItsEntries) {
  struct Case {
    const char* name;
    std::string keys;
    const char* screenLine;  // a line of the screen the caller is left on
    const char* methodCode;
    const char* holderKind;
    bool asksReady = true;
  };
  const Case cases[] = {
      {"card: notice, no readiness question", "ay1", "Please Read Carefully", "P", "", false},
      {"personal check: the caller's first name", "ay2\ry",
       "Enter The Your FIRST Name, EXACTLY As Appears On Your Check", "C", "P"},
      {"company check: the company's name", "ay4\ry",
       "Enter COMPANY NAME, EXACTLY As Appears On Your Check", "C", "B"},
      {"savings: the slip's first name", "ay3\ry",
       "Enter The Your FIRST Name, EXACTLY As Appears On Your DEPOSIT SLIP OR PASSBOOK", "S", "P"},
      {"personal check without a second person: no second last name", "ay2\ryjohn\rydoe\ry\ry", "",
       "C", "P"},
      {"savings always asks for the second last name", "ay3\ryjohn\rydoe\ry\ry",
       "Enter The LAST Name Of 2nd Person, If it's a JOINT ACCOUNT", "S", "P"},
      {"a card after an abandoned savings attempt", "ay3\rnay1", "Please Read Carefully", "P", "P"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MenuDoor door;
    const DoorRun run = door.Play(c.keys);
    EXPECT_EQ(run.exitCode, 0);
    const std::string screen = ScreenText(run.screenAtEnd);
    if (*c.screenLine != '\0') {
      EXPECT_TRUE(Has(screen, c.screenLine)) << screen;
    }
    EXPECT_FALSE(Has(screen, "Enter The LAST Name Of SECOND Person")) << screen;
    EXPECT_EQ(Has(run.callerBytesAtEnd, "Are you ready"), c.asksReady);
    EXPECT_EQ(door.session.paymentRecord.methodCode, c.methodCode);
    EXPECT_EQ(door.session.paymentRecord.holderKind, c.holderKind);
  }
}

TEST(Notices, ReadinessBox) {
  DoorFixture fixture;
  fixture.StandardFiles(SfDoorsFields{.baudRate = 9600, .comPort = 1});
  const DoorRun run = fixture.RunKit([](Door& door) {
    door.DoorClrScr();
    AskReady(door);
    (void)door.DoorGetKey();
  });
  const CellBuffer& cells = run.screenAtEnd;
  EXPECT_EQ(cells.RowText(1), std::string("╔═>         [Y] = Yes    [N]=No    [Q] = Quit Back Main "
                                          "Menu      <═╗"_cp437));
  EXPECT_EQ(cells.RowText(1).size(), 69u);
  EXPECT_EQ(cells.RowText(2), Bytes("╠"_cp437) + Repeat("═"_cp437, 67) + Bytes("╝"_cp437));
  EXPECT_EQ(cells.RowText(3), Bytes("║"_cp437));
  EXPECT_EQ(cells.At(60, 4).character, ' ');
  EXPECT_EQ(cells.RowText(4).substr(0, 74),
            Bytes("╚══>         Are you ready to make this transaction?        <══>"_cp437));
  const std::tuple<int, int, int> colors[] = {
      {3, 1, 13},  {4, 1, 10}, {14, 1, 12}, {27, 1, 12}, {36, 1, 10}, {37, 1, 12}, {60, 1, 10},
      {61, 1, 13}, {1, 2, 13}, {1, 3, 13},  {5, 4, 13},  {6, 4, 10},  {59, 4, 10}, {60, 4, 13},
  };
  for (const auto& [column, row, attribute] : colors) {
    SCOPED_TRACE(::testing::Message() << "column " << column << " row " << row);
    EXPECT_EQ(cells.At(column, row).attribute, attribute);
  }
}

TEST(Notices, CardNotice) {
  DoorFixture fixture;
  fixture.StandardFiles(SfDoorsFields{.baudRate = 9600, .comPort = 1});
  fixture.Caller("x");
  std::uint8_t colorAfter = 0;
  CellBuffer cells;
  const DoorRun run = fixture.RunKit([&](Door& door) {
    Session session;
    session.emulation = "ANS";
    CardNotice(door, session);
    cells = door.Screen().Cells();
    colorAfter = door.Screen().currentAttr;
    EndDoor(7);
  });
  EXPECT_EQ(run.exitCode, 7);  // one key continues
  EXPECT_EQ(colorAfter, 7);
  const std::tuple<int, std::string, int> rows[] = {
      {1, std::string(29, ' ') + "Please Read Carefully", 12},
      {3, "All Credit Card purchases are processed by KESTREL BUSINESS SERVICES, INC", 14},
      {10, std::string(35, ' ') + "purchase.", 14},
      {12, "    to be stolen, forged, revolked, cancelled, used by a minor or any other", 14},
      {16, std::string(27, ' ') + "will be kept confidential.", 14},
      {18, std::string(27, ' ') + "KESTREL BUSINESS SERVICES, INC", 4},
      {22, std::string(28, ' ') + "PRESS ANY KEY TO CONTINUE", 12},
  };
  for (const auto& [row, text, attribute] : rows) {
    SCOPED_TRACE(row);
    EXPECT_EQ(cells.RowText(row), text);
    EXPECT_EQ(cells.At(static_cast<int>(text.find_first_not_of(' ')) + 1, row).attribute,
              attribute);
  }
  EXPECT_EQ(cells.RowText(19).find_first_not_of(' '), 19u);
  EXPECT_EQ(cells.RowText(20).find_first_not_of(' '), 21u);
  EXPECT_EQ(cells.At(22, 20).attribute, 4);
}

// The menus as start-up reaches them: the emulation found picks the screen files, and the intro
// comes first unless the configuration bypasses it.
TEST(MenusFromStartUp, WholeDoor) {
  struct Case {
    const char* name;
    bool ansi, rip;
    const char* introOption;
    std::string keys;
    std::vector<std::string_view> shown;  // in order
  };
  const Case cases[] = {
      {"ANSI, quit at once", true, false, "BYPASS", "Q", {"ANSI MAIN", "Extended Discriptions "}},
      {"plain terminal", false, false, "BYPASS", "q", {"PLAIN MAIN", "Commands ["}},
      {"RIP terminal", true, true, "BYPASS", "Q", {"RIP MAIN", "Commands ["}},
      {"intro, then the menu",
       true,
       false,
       "",
       "xQ",
       {"Tallypay by the ", "TO CONTINUE", "ANSI MAIN"}},
      {"payment menu and back",
       true,
       false,
       "BYPASS",
       "ayqQ",
       {"ANSI MAIN", "You have chosen option :", "PAYMENT METHODS", "ANSI MAIN"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.StandardFiles(SfDoorsFields{.baudRate = 9600, .comPort = 1});
    fixture.WriteChargeConfig(SampleItems(), c.introOption);
    fixture.dir.Write("MAIN.ANS", "ANSI MAIN\r\n");
    fixture.dir.Write("MAIN.ASC", "PLAIN MAIN\r\n");
    fixture.dir.Write("MAIN.RIP", "RIP MAIN\r\n");
    fixture.dir.Write("TRANS.ANS", "PAYMENT METHODS\r\n");
    fixture.link.answerAnsi = c.ansi;
    fixture.link.answerRip = c.rip;
    fixture.Caller(c.keys, 10);  // once the emulation is found
    const DoorRun run = fixture.Run();
    EXPECT_EQ(run.exitCode, 1);
    std::size_t at = 0;
    for (const std::string_view piece : c.shown) {
      SCOPED_TRACE(piece);
      at = run.callerBytes.find(piece, at);
      ASSERT_NE(at, std::string::npos);
    }
    EXPECT_EQ(run.callerBytes.find("Tallypay by the ") != std::string::npos,
              *c.introOption == '\0');
  }
}

}  // namespace
}  // namespace tallypay::testing
