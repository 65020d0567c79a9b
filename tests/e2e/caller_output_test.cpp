// The real binary on the demo BBS, the sysop's console on a pseudo-terminal and the caller on a
// socket: the caller's xterm-family terminal (libvterm) shows every screen in the cells the
// console's door window shows it, through the intro, a choice, TRANS, the shell, chat, the card
// notice, the card entries and their boxes, and the review; for a code page 437 terminal, and
// for a UTF-8 one over telnet under TALLYPAY_CHARSET=auto.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/caller_screen.h"
#include "support/door_fixture.h"
#include "support/pty_harness.h"

namespace tallypay::testing {
namespace {

constexpr std::string_view kAltD =
    "\x1b"
    "d";
constexpr std::string_view kF10 = "\x1b[21~";  // on an xterm

// The caller's terminal: one that shows code page 437 and is answered by hand, or a UTF-8 one on
// a raw telnet connection that answers the door's queries itself (TALLYPAY_CHARSET=auto).
enum class Terminal { cp437, utf8OverTelnet };

class CallerTerminal : public ::testing::TestWithParam<Terminal> {};

TEST_P(CallerTerminal, ShowsEveryScreenWhereTheConsoleHasIt) {
  const bool utf8 = GetParam() == Terminal::utf8OverTelnet;
  DoorProcess door(TALLYPAY_BINARY);
  const std::filesystem::path directory = door.Dir().Path();
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(TALLYPAY_SOURCE_DIR) / "demo")) {
    std::filesystem::copy(entry.path(), directory / entry.path().filename());
  }
  door.Dir().Write("door.cfg", "SF\r\n" + directory.string() +
                                   "/\r\nLantern Point BBS\r\nDana Whitfield\r\n0\r\n");
  door.Dir().Write("SFDOORS.DAT",
                   JoinCrLf(SfDoorsLines(SfDoorsFields{.baudRate = 38400, .comPort = 1})));
  const auto shell = door.Dir().Write("sysop-shell", "#!/bin/sh\nexit 0\n");
  ASSERT_EQ(::chmod(shell.c_str(), 0755), 0);
  door.SetEnv("SHELL", shell.string());
  Peer& console = door.UseConsolePty();
  Peer& caller = door.UseStdioSocketLink(utf8 ? ",telnet" : "");
  if (utf8) {
    door.SetEnv("TALLYPAY_CHARSET", "auto");
    caller.SpeakTelnet();
    caller.AnswerAsTerminal(VtermScreen::Charset::utf8);
  }
  door.Start({"door.cfg"});
  ASSERT_TRUE(caller.WaitFor("\x1b[6n")) << caller.Received() << door.Stderr();
  if (utf8) {
    // The terminal answers as it reads: the UTF-8 question, its two position reports, and the
    // character erased again.
    ASSERT_TRUE(caller.WaitFor("\xc3\xa9\x1b[6n")) << caller.Received();
    ASSERT_TRUE(caller.WaitFor("\x1b[K")) << caller.Received();
  } else {
    ASSERT_TRUE(caller.Send("\x1b[12;40R"));
  }

  struct Stage {
    const char* name;
    std::string_view callerKeys;
    std::string_view sysopKeys;
    std::string landmark;  // a text of the screen, and its row on the console
    int row;
  };
  const Stage stages[] = {
      {"the intro", "", "", "PRESS < ENTER > TO CONTINUE", 20},
      {"the main menu", "\r", "", "Commands [ABCDE]", 23},
      {"the main menu after the shell", "", kAltD, "Commands [ABCDE]", 23},
      {"chat from the main menu", "", kF10, "[ Chat Mode ]", 11},
      {"the main menu after chat", "", "\x1b", "Commands [ABCDE]", 23},
      {"the main menu after a second shell", "", kAltD, "Commands [ABCDE]", 23},
      {"the item confirmation", "c", "", "You have chosen option", 2},
      {"TRANS", "y", "", "H O W   W O U L D", 2},
      {"TRANS after the shell", "", kAltD, "H O W   W O U L D", 2},
      {"chat", "", kF10, "[ Chat Mode ]", 11},
      {"both halves typed on", "hi", "yo", "hi", 12},
      {"TRANS after chat", "", "\x1b", "H O W   W O U L D", 2},
      {"the card notice", "1", "", "Please Read Carefully", 1},
      {"the card type", " ", "", "║   VISA   ║", 4},
      {"the card number", "v", "", "Enter The Card Number of your Visa Card", 7},
      {"its box", "4111-1111-1111-1111\r", "", "╚══> 4111-1111-1111-1111 <══>", 16},
      {"the expiry", "y", "", "Expiration Date Of Card", 7},
      {"a box after an input that ends by itself", "0539", "", "╚══> 05/39 <══>", 16},
      {"the card holder", "y", "", "Enter The Name Of Card Holder", 7},
      {"the street", "JANE CALLER\ry", "", "Enter Your STREET ADDRESS", 7},
      {"free text's box", "12 Elm Street\r", "", "╚══> 12 Elm Street <══>", 17},
      {"the state", "yWILMINGTON\ry", "", "Enter Your State", 7},
      {"the state's box", "nc", "", "╚══> NC <══>", 16},
      {"the phone", "y28401\ryusa\ry", "", "What Is Your Day Time Phone Number", 7},
      {"the phone's box", "9105550123", "", "╚══> 910-555-0123 <══>", 16},
      {"the review", "y", "", "F  I  N  A  L", 1},
      {"the review after the shell", "", kAltD, "F  I  N  A  L", 1},
  };
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.name);
    ASSERT_TRUE(stage.sysopKeys.empty() || console.Send(stage.sysopKeys));
    ASSERT_TRUE(stage.callerKeys.empty() || caller.Send(stage.callerKeys));
    // The console is presented after the caller's bytes are sent, so once it shows the screen
    // the caller's bytes are there to be read.
    auto agree = [&] {
      caller.Drain();
      const VtermScreen& sysop = console.Screen();
      const VtermScreen& seen = caller.Screen();
      return sysop.Row(stage.row).find(stage.landmark) != std::string::npos &&
             SameDoorWindow(seen.Cells(), sysop.Cells()) &&
             seen.CursorColumn() == sysop.CursorColumn() && seen.CursorRow() == sysop.CursorRow();
    };
    if (console.WaitUntil(agree)) continue;
    EXPECT_TRUE(SameDoorWindow(caller.Screen().Cells(), console.Screen().Cells()));
    FAIL() << "the console's row " << stage.row << ": " << console.Screen().Row(stage.row)
           << "\ncursor: caller " << caller.Screen().CursorColumn() << ","
           << caller.Screen().CursorRow() << ", console " << console.Screen().CursorColumn() << ","
           << console.Screen().CursorRow() << "\n"
           << console.Screen().Text();
  }
  if (utf8) {
    // Every box-drawing character reached the caller as UTF-8.
    caller.Drain();
    EXPECT_TRUE(ValidUtf8(caller.ScreenReceived()));
    EXPECT_NE(caller.ScreenReceived().find("╔═"), std::string::npos);
  }

  // Q at the review: the door ends without an order.
  ASSERT_TRUE(caller.Send("q"));
  const auto status = door.WaitExit();
  ASSERT_TRUE(status) << console.Screen().Text();
  EXPECT_TRUE(status->Exited(0)) << door.Stderr();
  EXPECT_FALSE(door.Dir().Has("ORDERS.TXT"));
}

INSTANTIATE_TEST_SUITE_P(Terminals, CallerTerminal,
                         ::testing::Values(Terminal::cp437, Terminal::utf8OverTelnet),
                         [](const auto& info) {
                           return info.param == Terminal::cp437 ? "CodePage437" : "Utf8OverTelnet";
                         });

}  // namespace
}  // namespace tallypay::testing
