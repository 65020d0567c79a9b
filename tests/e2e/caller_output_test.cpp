// The real binary on the demo BBS, the sysop's console on a pseudo-terminal and the caller on a
// socket: the caller's xterm-family terminal (libvterm) shows every screen in the cells the
// console's door window shows it, through the intro, a choice, TRANS, the shell, and chat.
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

TEST(CallerTerminal, ShowsEveryScreenWhereTheConsoleHasIt) {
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
  Peer& caller = door.UseStdioSocketLink();
  door.Start({"door.cfg"});
  ASSERT_TRUE(caller.WaitFor("\x1b[6n")) << caller.Received() << door.Stderr();
  ASSERT_TRUE(caller.Send("\x1b[12;40R"));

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
      {"the item confirmation", "c", "", "You have chosen option", 2},
      {"TRANS", "y", "", "H O W   W O U L D", 2},
      {"TRANS after the shell", "", kAltD, "H O W   W O U L D", 2},
      {"chat", "", kF10, "[ Chat Mode ]", 11},
      {"both halves typed on", "hi", "yo", "hi", 12},
      {"TRANS after chat", "", "\x1b", "H O W   W O U L D", 2},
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
           << console.Screen().CursorRow();
  }

  ASSERT_TRUE(caller.Send("qq"));
  const auto status = door.WaitExit();
  ASSERT_TRUE(status) << console.Screen().Text();
  EXPECT_TRUE(status->Exited(1)) << door.Stderr();
}

}  // namespace
}  // namespace tallypay::testing
