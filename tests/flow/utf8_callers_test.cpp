// Callers whose terminals decode UTF-8: TALLYPAY_CHARSET=utf8, and auto with a terminal that
// answers as a UTF-8 one does (libvterm, playing the caller's terminal). Every purchase shows the
// caller the screens a code page 437 caller sees, every box-drawing character arrives as UTF-8,
// and the order file and the log get the same lines. A code page 437 terminal under auto stays
// code page 437; a bad setting ends the door at start-up.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/caller_screen.h"
#include "support/door_fixture.h"
#include "support/purchase_scripts.h"
#include "support/vterm_screen.h"
#include "text/cp437.h"

namespace tallypay::testing {
namespace {

using Charset = VtermScreen::Charset;

struct Purchase {
  DoorRun run;
  std::string orders;
  std::string log;
  // The caller's screen and the local one at every wait where the caller's screen changed.
  std::vector<CellBuffer> callerScreens;
  std::vector<CellBuffer> localScreens;
};

// One purchase with the caller's terminal played by libvterm in its character set, which
// answers the door's position queries.
Purchase Buy(const PurchaseScript& script, std::string_view setting, Charset terminalCharset) {
  DoorFixture fixture;
  QueuePurchase(fixture, script);
  fixture.link.answerAnsi = false;
  fixture.environment["TALLYPAY_CHARSET"] = std::string(setting);
  VtermScreen terminal(terminalCharset);
  fixture.link.answer = [&](std::string_view bytes) {
    terminal.Feed(bytes);
    return terminal.TakeReplies();
  };
  Purchase purchase;
  fixture.waiter.onWait = [&](int) {
    const CellBuffer seen = terminal.Cells();
    if (!purchase.callerScreens.empty() && purchase.callerScreens.back() == seen) return;
    purchase.callerScreens.push_back(seen);
    purchase.localScreens.push_back(fixture.console.presented);
  };
  purchase.run = fixture.Run();
  purchase.orders = fixture.dir.Read("ORDERS.TXT");
  purchase.log = fixture.dir.Read("CHARGE.LOG");
  return purchase;
}

bool BoxDrawing(unsigned char byte) {
  return byte >= 0xB0 && byte <= 0xDF;
}

TEST(Utf8Callers, EveryPurchaseLooksTheSameAndWritesTheSameLines) {
  for (const PurchaseScript& script : PurchaseScripts()) {
    SCOPED_TRACE(script.name);
    const Purchase cp437 = Buy(script, "", Charset::cp437);
    ASSERT_EQ(cp437.run.exitCode, 0) << ScreenText(cp437.run.screen);
    ASSERT_FALSE(cp437.orders.empty());
    std::map<unsigned char, int> boxBytes;
    for (const char c : cp437.run.callerBytes) {
      if (BoxDrawing(static_cast<unsigned char>(c))) ++boxBytes[static_cast<unsigned char>(c)];
    }
    ASSERT_FALSE(boxBytes.empty());

    for (const char* setting : {"utf8", "auto"}) {
      SCOPED_TRACE(setting);
      const Purchase utf8 = Buy(script, setting, Charset::utf8);
      EXPECT_EQ(utf8.run.exitCode, 0);
      EXPECT_EQ(utf8.orders, cp437.orders);
      EXPECT_EQ(utf8.log, cp437.log);
      // UTF-8 throughout, and each box-drawing character as often as its byte came to the code
      // page 437 caller.
      std::map<char32_t, int> characters;
      EXPECT_TRUE(ValidUtf8(utf8.run.callerBytes, &characters));
      for (const auto& [byte, count] : boxBytes) {
        EXPECT_EQ(characters[kCp437Glyphs[byte]], count) << "byte " << int{byte};
      }
      // Screen for screen what the code page 437 caller saw, and the sysop's door window.
      EXPECT_EQ(utf8.callerScreens.size(), cp437.callerScreens.size());
      for (std::size_t i = 0; i < std::min(utf8.callerScreens.size(), cp437.callerScreens.size());
           ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(utf8.callerScreens[i], cp437.callerScreens[i])
            << ScreenText(utf8.callerScreens[i]);
        EXPECT_TRUE(SameDoorWindow(utf8.callerScreens[i], utf8.localScreens[i]));
      }
    }
  }
}

TEST(Utf8Callers, AutoKeepsCodePage437ForATerminalThatShowsItAndForAPlainOne) {
  struct Case {
    const char* name;
    Charset terminal;
    bool answers;
  };
  for (const Case& c : {Case{"a code page 437 terminal", Charset::cp437, true},
                        Case{"a terminal that answers no query", Charset::cp437, false}}) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.StandardFiles(kRemoteCallFields);
    fixture.environment["TALLYPAY_CHARSET"] = "auto";
    for (const char* name : {"MAIN.ANS", "MAIN.ASC"})
      fixture.dir.Write(name, "\xc9\xcd\xbb MAIN\r\n");
    VtermScreen terminal(c.terminal);
    fixture.link.answer = [&](std::string_view bytes) {
      terminal.Feed(bytes);
      std::string replies = terminal.TakeReplies();
      return c.answers ? replies : std::string();
    };
    fixture.Caller("q", 10);
    const DoorRun run = fixture.Run();
    EXPECT_EQ(run.exitCode, 1);
    // The main menu's line art goes out as code page 437 bytes.
    EXPECT_NE(run.callerBytes.find("\xc9\xcd\xbb MAIN"), std::string::npos);
    EXPECT_EQ(terminal.Row(terminal.FindRow("MAIN")), "╔═╗ MAIN");
    // Whatever the probe drew is gone again.
    EXPECT_EQ(terminal.FindRow("é"), 0) << terminal.Text();
    EXPECT_EQ(terminal.FindRow("├"), 0) << terminal.Text();
  }
}

TEST(Utf8Callers, TheCallersUtf8IsStoredAsCodePage437) {
  DoorFixture fixture;
  fixture.StandardFiles(kRemoteCallFields);
  fixture.environment["TALLYPAY_CHARSET"] = "utf8";
  fixture.link.answerAnsi = true;
  fixture.Caller("Ünterstraße 5 – ½\r", 10);
  std::string street;
  const DoorRun run = fixture.RunKit([&](Door& door) { street = door.DoorReadLine(); });
  // The dash has no place in the code page and is dropped; the rest keeps its letters.
  EXPECT_EQ(street, "\x9anterstra\xe1\x65 5  \xab");
  EXPECT_NE(run.callerBytes.find("Ünterstraße 5  ½"), std::string::npos);
}

// A host that translates only the door's output (Synchronet, ENiGMA) hands on what a UTF-8
// terminal types as UTF-8, and the door's link carries code page 437: the characters still come
// out as code page 437 letters, in every mode; a lone byte of the upper half stays code page 437.
TEST(Utf8Callers, TypedUtf8IsCodePage437InEveryMode) {
  for (const char* charset : {"", "cp437", "auto", "utf8"}) {
    SCOPED_TRACE(std::string("TALLYPAY_CHARSET=") + charset);
    DoorFixture fixture;
    fixture.StandardFiles(kRemoteCallFields);
    fixture.environment["TALLYPAY_CHARSET"] = charset;
    fixture.link.answerAnsi = true;
    fixture.Caller("12 Zoë Straße\r", 10);
    std::string street;
    (void)fixture.RunKit([&](Door& door) {
      door.DetectCharset();
      street = door.DoorReadLine();
    });
    EXPECT_EQ(street, "12 Zo\x89 Stra\xe1\x65");
  }
  DoorFixture fixture;
  fixture.StandardFiles(kRemoteCallFields);
  fixture.link.answerAnsi = true;
  fixture.Caller("Caf\x82 \xc3-\r", 10);
  std::string typed;
  (void)fixture.RunKit([&](Door& door) { typed = door.DoorReadLine(); });
  EXPECT_EQ(typed, "Caf\x82 \xc3-");
}

TEST(Utf8Callers, ABadSettingEndsTheDoorAtStartUp) {
  DoorFixture fixture;
  fixture.StandardFiles(kRemoteCallFields);
  fixture.environment["TALLYPAY_CHARSET"] = "UTF-8";
  const DoorRun run = fixture.Run();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(
      ScreenText(run.screen).find("TALLYPAY_CHARSET must be cp437, utf8 or auto, not 'UTF-8'"),
      std::string::npos)
      << ScreenText(run.screen);
  EXPECT_EQ(fixture.links.opens, 0);
}

}  // namespace
}  // namespace tallypay::testing
