// The sysop's own screens where the door would otherwise show its own text, as the caller's
// terminal shows them: the card and bank-draft notices replaced by CARDNOTE and BANKNOTE, the
// door's list of the items where the caller's emulation has no MAIN screen, and screen files
// written with LF line ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/charge_config.h"
#include "menus/main_menu.h"
#include "menus/payment_menu.h"
#include "support/caller_screen.h"
#include "support/door_fixture.h"
#include "support/order_session.h"
#include "support/purchase_scripts.h"

namespace tallypay::testing {
namespace {

const SfDoorsFields kRemoteCaller{.baudRate = 9600, .comPort = 1};

bool Has(std::string_view bytes, std::string_view piece) {
  return bytes.find(piece) != std::string_view::npos;
}

bool InOrder(std::string_view bytes, const std::vector<std::string_view>& pieces) {
  std::size_t at = 0;
  for (const std::string_view piece : pieces) {
    at = bytes.find(piece, at);
    if (at == std::string_view::npos) return false;
    at += piece.size();
  }
  return true;
}

// The main menu of a session read from the door's files, in an emulation, with the caller's keys.
DoorRun PlayMenu(DoorFixture& fixture, std::string_view emulation, std::string_view keys) {
  fixture.Caller(keys);
  return fixture.RunKit([&](Door& door) {
    Session session = LoadedSession(fixture, door);
    session.emulation = emulation;
    (void)MainMenu(door, session, nullptr);
  });
}

std::vector<ItemFields> LongItems(int count) {
  std::vector<ItemFields> items;
  for (int n = 1; n <= count; ++n) {
    const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
    items.push_back({" " + std::to_string(n) + ".50", "10", "20",
                     "Item " + number + " and its long description"});
  }
  return items;
}

TEST(BuiltInMenu, ListsEveryItemWhereTheEmulationHasNoMainScreen) {
  struct Case {
    const char* name;
    std::vector<ItemFields> items;
    std::vector<std::pair<std::string, std::string>> files;
    bool ansi;
    // Rows of the caller's screen, each with the column it starts in.
    std::vector<std::tuple<int, int, std::string>> rows;
  };
  const Case cases[] = {
      {"the sample items, ANSI",
       SampleItems(),
       {},
       true,
       {{1, 3, "Items for sale at Harbor Lights BBS"},
        {3, 3, "[A] $  10.00  Thirty Minutes More"},
        {5, 3, "[C] $  25.00  Gold Membership, One Year"},
        {7, 3, "[E] $  49.95  Lifetime Sysop Friend"},
        {23, 1, "Commands [ABCDE]  [Q] = Quit  [?] = Extended Discriptions"}}},
      {"a MAIN screen of another emulation does not count",
       SampleItems(),
       {{"MAIN.ASC", "PLAIN MAIN\r\n"}, {"MAIN.RIP", "RIP MAIN\r\n"}},
       true,
       {{3, 3, "[A] $  10.00  Thirty Minutes More"}}},
      // The screen is cleared with a form feed, which this terminal takes as a line feed.
      {"a plain terminal: the bar follows the list",
       SampleItems(),
       {},
       false,
       {{4, 3, "[A] $  10.00  Thirty Minutes More"},
        {9, 1, "Commands [ABCDE]  [Q] = Quit  [?] = Extended Discriptions"}}},
      {"twenty items in one column, the last on row 22",
       LongItems(20),
       {},
       true,
       {{3, 3, "[A] $   1.50  Item 01 and its long description"},
        {22, 3, "[U] $  20.50  Item 20 and its long description"}}},
      {"twenty-five items in two columns, descriptions cut",
       LongItems(25),
       {},
       true,
       {{3, 2, "[A] $   1.50  Item 01 and its long des [N] $  14.50  Item 14 and its long des"},
        {14, 41, "[Z] $  25.50  Item 25 and its long des"},
        {15, 2, "[M] $  13.50  Item 13 and its long des"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.StandardFiles(SfDoorsFields{.baudRate = 9600, .comPort = 1, .ansi = c.ansi});
    fixture.WriteChargeConfig(c.items);
    for (const auto& [name, bytes] : c.files) fixture.dir.Write(name, bytes);
    const DoorRun run = PlayMenu(fixture, c.ansi ? "ANS" : "ASC", "Q");
    EXPECT_EQ(run.exitCode, 1);
    const VtermScreen caller = CallerTerminal(run.callerBytesAtEnd);
    for (const auto& [row, column, text] : c.rows) {
      SCOPED_TRACE(text);
      const std::string shown = caller.Row(row);
      ASSERT_GE(shown.size(), static_cast<std::size_t>(column - 1)) << caller.Text();
      EXPECT_EQ(shown.substr(static_cast<std::size_t>(column - 1), text.size()), text)
          << caller.Text();
      if (column > 1) {
        EXPECT_EQ(shown[static_cast<std::size_t>(column - 2)], ' ');
      }
    }
    for (int row = 1; row <= 22; ++row) EXPECT_LE(caller.Row(row).size(), 80u);
    if (c.ansi) {
      const int bracket = static_cast<int>(caller.Row(3).find('[')) + 1;
      EXPECT_EQ(caller.ForegroundAt(bracket, 3), 9);
      EXPECT_EQ(caller.ForegroundAt(bracket + 1, 3), 12) << "the letter";
      EXPECT_EQ(caller.ForegroundAt(bracket + 4, 3), 14) << "the price";
      EXPECT_EQ(caller.ForegroundAt(bracket + 14, 3), 15) << "the description";
    }
  }
}

TEST(BuiltInMenu, TheSysopsMainScreenComesInsteadOfIt) {
  DoorFixture fixture;
  fixture.StandardFiles(kRemoteCaller);
  fixture.dir.Write("MAIN.ANS", "MAIN SCREEN\r\n");
  const DoorRun run = PlayMenu(fixture, "ANS", "Q");
  EXPECT_TRUE(Has(run.callerBytes, "MAIN SCREEN"));
  EXPECT_FALSE(Has(run.callerBytes, "Items for sale"));
  EXPECT_FALSE(Has(run.callerBytes, "Thirty Minutes More"));
}

// Each notice as the sysop's file gives it, in each emulation, or the door's own where the
// caller's emulation has no file.
TEST(NoticeScreens, TheSysopsFilesReplaceTheDoorsOwnNotices) {
  struct Case {
    const char* name;
    std::string emulation;
    std::string keys;                     // from the main menu to the notice
    std::string file;                     // the notice file written
    bool own;                             // its emulation is the caller's
    std::string_view builtIn;             // a line of the door's own notice
    std::vector<std::string_view> after;  // what follows the notice, in order
  };
  const std::vector<std::string_view> afterCard = {"PRESS ANY KEY TO CONTINUE", "VISA"};
  const std::vector<std::string_view> afterBank = {"TO CONTINUE", "You will need a CHECK",
                                                   "Are you ready"};
  const std::string_view card = "processed by KESTREL BUSINESS SERVICES";
  const std::string_view bank = "BBS Paywire (TM) By Meridian Banking Systems";
  const Case cases[] = {
      {"card, ANSI", "ANS", "ay1x", "CARDNOTE.ANS", true, card, afterCard},
      {"card, plain", "ASC", "ay1x", "CARDNOTE.ASC", true, card, afterCard},
      {"card, RIP", "RIP", "ay1x", "CARDNOTE.RIP", true, card, afterCard},
      {"card, a file of another emulation", "ANS", "ay1x", "CARDNOTE.ASC", false, card, afterCard},
      {"personal check, ANSI", "ANS", "ay2\r", "BANKNOTE.ANS", true, bank, afterBank},
      {"company check, plain", "ASC", "ay4\r", "BANKNOTE.ASC", true, bank, afterBank},
      {"savings, RIP",
       "RIP",
       "ay3\r",
       "BANKNOTE.RIP",
       true,
       bank,
       {"TO CONTINUE", "You will need a DEPOSIT SLIP", "Are you ready"}},
      {"check, a file of another emulation", "ANS", "ay2\r", "BANKNOTE.RIP", false, bank,
       afterBank},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.StandardFiles(kRemoteCaller);
    fixture.dir.Write("MAIN.ANS", "MAIN SCREEN\r\n");
    fixture.dir.Write(c.file, "OUR OWN NOTICE\r\nSECOND LINE\r\n");
    const DoorRun run = PlayMenu(fixture, c.emulation, c.keys);
    EXPECT_EQ(run.exitCode, 0);
    const std::string& bytes = run.callerBytesAtEnd;
    EXPECT_EQ(Has(bytes, "OUR OWN NOTICE"), c.own);
    EXPECT_EQ(Has(bytes, c.builtIn), !c.own);
    std::vector<std::string_view> order = {c.own ? "SECOND LINE" : c.builtIn};
    order.insert(order.end(), c.after.begin(), c.after.end());
    EXPECT_TRUE(InOrder(bytes, order)) << bytes;
  }
}

TEST(NoticeScreens, TheCardNoticesPromptFollowsTheFileAndOneKeyGoesOn) {
  DoorFixture fixture;
  fixture.StandardFiles(kRemoteCaller);
  fixture.dir.Write("CARDNOTE.ANS",
                    "\x1b[1;33mOUR OWN NOTICE\r\n\r\nCharged by Lantern Point BBS\r\n");
  fixture.Caller("x");
  VtermScreen caller;
  const DoorRun run = fixture.RunKit([&](Door& door) {
    Session session = LoadedSession(fixture, door);
    CardNotice(door, session);
    caller = CallerTerminal(fixture.link.output);
    EndDoor(7);
  });
  EXPECT_EQ(run.exitCode, 7);
  EXPECT_EQ(caller.Row(1), "OUR OWN NOTICE");
  EXPECT_EQ(caller.ForegroundAt(1, 1), 14);
  EXPECT_EQ(caller.Row(3), "Charged by Lantern Point BBS");
  EXPECT_EQ(caller.Row(4), std::string(28, ' ') + "PRESS ANY KEY TO CONTINUE");
  EXPECT_EQ(caller.ForegroundAt(29, 4), 12);
}

// After a bank draft the sysop's BANKDONE screen stands where the door's own completion text
// would; a card purchase has no completion text either way.
TEST(CompletionScreens, TheSysopsBankDoneReplacesTheDoorsOwnText) {
  struct Case {
    const char* name;
    std::size_t script;  // of PurchaseScripts()
    bool file;
    bool own;      // the file is shown
    bool builtIn;  // the door's own text is shown
  };
  const Case cases[] = {
      {"personal check", 1, true, true, false},
      {"personal check, no BANKDONE screen", 1, false, false, true},
      {"savings", 3, true, true, false},
      {"card", 0, true, false, false},
  };
  for (const Case& c : cases) {
    const PurchaseScript& script = PurchaseScripts()[c.script];
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    QueuePurchase(fixture, script);
    if (c.file) fixture.dir.Write("BANKDONE.ANS", "OUR COMPLETION TEXT\r\n");
    for (const char* letter : {"A", "B", "C", "D", "E"}) {
      fixture.dir.Write(std::string("THANKS_") + letter + ".ANS", "THANK YOU SCREEN\r\n");
    }
    const DoorRun run = fixture.Run();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(Has(run.callerBytes, "OUR COMPLETION TEXT"), c.own);
    EXPECT_EQ(Has(run.callerBytes, "all items are processed by Meridian Banking Systems"),
              c.builtIn);
    if (c.own) {
      EXPECT_TRUE(InOrder(run.callerBytes, {"OUR COMPLETION TEXT", "TO CONTINUE",
                                            "THANK YOU SCREEN", "TO CONTINUE"}));
    }
    EXPECT_TRUE(fixture.dir.Has("CHARGE.LOG"));
  }
}

// A screen file written by a Linux editor shows as its CR LF twin does: no staircase, no line cut
// at 255 characters.
TEST(LfScreenFiles, ShowAsTheirCrLfTwins) {
  std::vector<std::string> lines = {"\x1b[2J\x1b[1;1H\x1b[0;1;36mTHE SHOP", "",
                                    "  [A] One hour more        $10.00",
                                    "  [B] Member access        $25.00"};
  for (int n = 1; n <= 12; ++n) lines.push_back("  filler line " + std::to_string(n) + " of text");
  auto joined = [&](std::string_view end) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + std::string(end);
    return bytes;
  };
  ASSERT_GT(joined("\n").size(), 255u);

  const char* screens[] = {"MAIN.ANS", "TRANS.ANS", "CARDNOTE.ANS"};
  for (const char* screen : screens) {
    SCOPED_TRACE(screen);
    CellBuffer shown[2];
    const char* ends[] = {"\r\n", "\n"};
    for (int k = 0; k < 2; ++k) {
      DoorFixture fixture;
      fixture.StandardFiles(kRemoteCaller);
      fixture.dir.Write("MAIN.ANS", "MAIN SCREEN\r\n");
      fixture.dir.Write(screen, joined(ends[k]));
      const DoorRun run = PlayMenu(fixture, "ANS",
                                   std::string_view(screen) == "MAIN.ANS"    ? "Q"
                                   : std::string_view(screen) == "TRANS.ANS" ? "ay"
                                                                             : "ay1");
      shown[k] = CallerScreen(run.callerBytesAtEnd);
    }
    EXPECT_TRUE(SameDoorWindow(shown[1], shown[0]));
    for (int row = 3; row <= 16; ++row) {
      const std::string text = shown[1].RowText(row);
      EXPECT_EQ(text.find_first_not_of(' '), 2u) << row;
    }
    EXPECT_EQ(shown[1].RowText(16), "  filler line 12 of text");
  }
}

}  // namespace
}  // namespace tallypay::testing
