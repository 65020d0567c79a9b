// The real binary finding its caller's emulation on a socket: an ANSI terminal gets MAIN.ANS, a
// RIP terminal MAIN.RIP, a silent one MAIN.ASC after one timeout; an answer split across reads or
// by telnet commands is still found, and bytes typed before the queries are no answer.
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/door_fixture.h"
#include "support/pty_harness.h"
#include "support/sf_call.h"

namespace tallypay::testing {
namespace {

using std::chrono::steady_clock;

const std::string kQueries = "\x1b[!\b \b\b \b\b \b\x1b[6n\b \b\b \b\b \b\b \b";
const std::string kBar = "Commands [";
const std::string kNop = "\xff\xf1";  // telnet: no operation

struct Screen {
  const char* file;
  const char* text;
};
const Screen kAnsiMenu{"MAIN.ANS", "MAIN MENU IN COLOUR"};
const Screen kRipMenu{"MAIN.RIP", "MAIN MENU IN RIP"};
const Screen kPlainMenu{"MAIN.ASC", "MAIN MENU IN PLAIN TEXT"};

// Waits until the door has read everything sent on the socket, so that the next piece comes in
// a read of its own.
bool ReadByTheDoor(const Peer& caller) {
  const steady_clock::time_point deadline = steady_clock::now() + kGenerousWait;
  while (steady_clock::now() < deadline) {
    int unread = 0;
    if (::ioctl(caller.Fd(), SIOCOUTQ, &unread) != 0) return false;
    if (unread == 0) return true;
    ::usleep(1000);
  }
  return false;
}

struct Case {
  const char* name;
  bool telnet;
  std::string typedBefore;          // in the socket before the door starts
  std::vector<std::string> pieces;  // the answer, each piece read by the door before the next
  Screen menu;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class EmulationOnASocket : public ::testing::TestWithParam<Case> {};

TEST_P(EmulationOnASocket, TheCallerGetsTheMainMenuOfItsEmulation) {
  const Case& c = GetParam();
  DoorProcess door(TALLYPAY_BINARY);
  WriteSfCall(door, SfDoorsFields{.baudRate = 38400, .comPort = 1});
  for (const Screen& screen : {kAnsiMenu, kRipMenu, kPlainMenu}) {
    door.Dir().Write(screen.file, std::string(screen.text) + "\r\n");
  }
  door.SetEnv("TALLYPAY_CONSOLE", "none");
  Peer& caller = door.UseStdioSocketLink(c.telnet ? ",telnet" : "");
  if (c.telnet) caller.SpeakTelnet();
  if (!c.typedBefore.empty()) {
    ASSERT_TRUE(caller.Send(c.typedBefore));
  }
  const steady_clock::time_point start = steady_clock::now();
  door.Start({"door.cfg"});

  ASSERT_TRUE(caller.WaitFor(kQueries)) << caller.Received() << door.Stderr();
  for (const std::string& piece : c.pieces) {
    ASSERT_TRUE(caller.Send(piece));
    ASSERT_TRUE(ReadByTheDoor(caller));
  }
  ASSERT_TRUE(caller.WaitFor(c.menu.text)) << caller.Received();
  ASSERT_TRUE(caller.WaitFor(kBar)) << caller.Received();
  if (c.pieces.empty()) {
    // One wait of 3 x 18 timer ticks, a little under 3 seconds, for both queries.
    EXPECT_GE(steady_clock::now() - start, std::chrono::milliseconds(2900));
  }
  const std::string& received = caller.Received();
  // Asked once, and shown one menu.
  EXPECT_EQ(received.find("\x1b[6n", received.find(kQueries) + kQueries.size()), std::string::npos);
  for (const Screen& screen : {kAnsiMenu, kRipMenu, kPlainMenu}) {
    if (std::string_view(screen.file) != c.menu.file) {
      EXPECT_EQ(received.find(screen.text), std::string::npos) << screen.file;
    }
  }
  ASSERT_TRUE(caller.Send("q"));
  const auto status = door.WaitExit();
  ASSERT_TRUE(status) << caller.Received();
  EXPECT_TRUE(status->Exited(1)) << door.Stderr();
  // Nothing of the answer was left to be taken for keys (its C would choose an item).
  EXPECT_EQ(caller.Received().find("You have chosen"), std::string::npos) << caller.Received();
}

const Case kCases[] = {
    {"AnAnsiTerminal", false, "", {"\x1b[12;40R"}, kAnsiMenu},
    {"ARipTerminal", false, "", {"RIPSCRIP015400\x1b[12;40R"}, kRipMenu},
    {"ASilentTerminal", false, "", {}, kPlainMenu},
    {"AReportInThreeReads", false, "", {"\x1b[", "12;", "40R"}, kAnsiMenu},
    {"ARipAnswerInThreeReads", false, "", {"RIPSC", "RIP015400", "\x1b[1;1R"}, kRipMenu},
    {"AReportSplitByTelnetCommands", true, "", {"\x1b[1" + kNop, "2;4" + kNop + "0R"}, kAnsiMenu},
    {"ARipAnswerSplitByTelnetCommands",
     true,
     "",
     {"RIPSCR" + kNop + "IP0154", "00" + kNop + "\x1b[1;1R"},
     kRipMenu},
    // Taken for answers, these would make the terminal RIP, and ANSI.
    {"AnRTypedBeforeTheQueriesThenAnAnsiReport", false, "R", {"\x1b[12;40R"}, kAnsiMenu},
    {"AReportTypedBeforeTheQueriesThenSilence", false, "\x1b[1;1R", {}, kPlainMenu},
};

INSTANTIATE_TEST_SUITE_P(Callers, EmulationOnASocket, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tallypay::testing
