// Alt+D at a real console: the sysop's $SHELL runs on the console terminal, and afterwards the
// door's screen is back and the door goes on in its own directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/door_fixture.h"
#include "support/pty_harness.h"

namespace tallypay::testing {
namespace {

constexpr std::string_view kAltD =
    "\x1b"
    "d";
constexpr std::string_view kNotice = "Type EXIT to return to the door.....";

// The door window as the console shows it: rows 1-23 (the status rows hold the time).
std::string DoorWindowText(const VtermScreen& screen) {
  std::string text;
  for (int row = 1; row <= 23; ++row) text += screen.Row(row) + "\n";
  return text;
}

TEST(DosShellAtAConsole, RunsTheShellAndRebuildsTheScreen) {
  DoorProcess door(TALLYPAY_BINARY);
  const std::filesystem::path directory = door.Dir().Path();
  door.Dir().Write("door.cfg",
                   "SF\r\n" + directory.string() + "/\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
  door.Dir().Write("SFDOORS.DAT", JoinCrLf(SfDoorsLines(SfDoorsFields{})));
  door.Dir().Write("TALLYPAY.DAT", ChargeConfigText(SampleItems()));
  door.Dir().Write("MAIN.ANS", "HARBOR LIGHTS MEMBERSHIPS\r\n");
  // The shell writes on the terminal, notes the directory it starts in and the signals it
  // ignores, and wanders off; it also sends its parent the Ctrl-C that a shell without job
  // control leaves to the whole foreground of the console.
  const std::filesystem::path script = door.Dir().Write("sysop-shell",
                                                        "#!/bin/sh\n"
                                                        "echo sysop was here\n"
                                                        "pwd >> \"$SHELL_MARKER\"\n"
                                                        "grep '^SigIgn:' /proc/$$/status > "
                                                        "\"$SHELL_MARKER.ignored\"\n"
                                                        "cd /\n"
                                                        "kill -INT $PPID\n"
                                                        "exit 0\n");
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  TempDir markers;
  const std::filesystem::path marker = markers.Path() / "shell-ran";
  door.SetEnv("SHELL", script.string());
  door.SetEnv("SHELL_MARKER", marker.string());
  Peer& console = door.UseConsolePty();
  door.Start({"door.cfg", "/L"});
  ASSERT_TRUE(console.WaitFor("Please enter your name: ")) << console.Screen().Text();
  console.Send("SAM SYSOP\r");

  ASSERT_TRUE(console.WaitForRow(23, "= Extended Discriptions")) << console.Screen().Text();
  const std::string menu = DoorWindowText(console.Screen());
  ASSERT_NE(menu.find("HARBOR LIGHTS MEMBERSHIPS"), std::string::npos) << menu;

  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    const std::size_t sent = console.Received().size();
    console.Send(kAltD);
    // The notice left on the terminal for the shell, the shell's run, and after both the door's
    // screen back.
    EXPECT_TRUE(console.WaitUntil([&] {
      const std::string ran = markers.Read("shell-ran");
      return console.Received().find(kNotice, sent) != std::string::npos &&
             std::count(ran.begin(), ran.end(), '\n') == run &&
             DoorWindowText(console.Screen()) == menu;
    })) << console.Screen().Text();
  }

  // Both shells started in the door's directory: the first one's "cd /" did not move the door.
  const std::string expected = std::filesystem::canonical(directory).string() + "\n";
  EXPECT_EQ(markers.Read("shell-ran"), expected + expected);
  // The door ignores the terminal's interrupt, quit and stop signals and the file-size signal
  // for itself; the shell has them as the door found them, at their default action.
  const std::string ignored = markers.Read("shell-ran.ignored");
  ASSERT_EQ(ignored.rfind("SigIgn:", 0), 0u) << ignored;
  const unsigned long long mask = std::stoull(ignored.substr(7), nullptr, 16);
  for (const int signal : {SIGINT, SIGQUIT, SIGTSTP, SIGXFSZ}) {
    EXPECT_EQ((mask >> (signal - 1)) & 1, 0u) << "the shell ignores signal " << signal;
  }

  console.Send("q");
  const auto status = door.WaitExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->Exited(1)) << "signal " << status->signal;
  EXPECT_TRUE(SameTermios(door.ConsoleTermios(), door.ConsoleTermiosAtStart()))
      << DescribeTermios(door.ConsoleTermios()) << "\n"
      << DescribeTermios(door.ConsoleTermiosAtStart());
}

}  // namespace
}  // namespace tallypay::testing
