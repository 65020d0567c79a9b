// The real binary started as Linux hosts start a door: the caller on a pseudo-terminal that is the
// door's standard input, output and error and its controlling terminal, and a drop file that marks
// the call local. The caller gets the door's screens and can buy, and nothing the caller sends
// acts as the sysop; a start-up failure shows the caller nothing and lands in ERROR.LOG.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "doorkit/ansi_interpreter.h"
#include "support/door_fixture.h"
#include "support/host_files.h"
#include "support/pty_harness.h"
#include "support/purchase_scripts.h"
#include "support/sf_call.h"

namespace tallypay::testing {
namespace {

using namespace std::string_literals;

// What the sysop's keys look like when a terminal sends them: Alt+D as ESC d, F6, F7, F9, F10
// and Home in their xterm forms, and the DOS codes 0 + scan code.
const std::string kSysopKeyBurst =
    "\x1b"
    "d\x1b[17~\x1b[18~\x1b[20~\x1b[21~\x1b[H\x1b[1~"
    "\x00\x20\x00\x43\x00\x44"s;

// DOOR.SYS as ENiGMA writes it for a door on the standard streams: COM0:, a rate, the caller.
std::string DoorSysMarkedLocal() {
  std::vector<std::string> lines(52);
  lines[0] = "COM0:";
  lines[1] = "38400";
  lines[3] = "1";
  lines[9] = "JOHN Q DOE";
  lines[10] = "RALEIGH, NC";
  lines[14] = "10";
  lines[18] = "45";
  lines[19] = "GR";
  lines[35] = "JOHNNY";
  return JoinCrLf(lines);
}

enum class LinkSetting { unset, stdio };
// DOOR.SYS with COM0: as ENiGMA writes it (with an SFDOORS.DAT of the same caller beside it), or
// DOOR32.SYS with comm type 0 and no handle as Synchronet writes it for Standard I/O (and no
// SFDOORS.DAT).
enum class MarkedLocal { doorSys, door32 };

struct HostCase {
  const char* name;
  LinkSetting link;
  MarkedLocal dropFile = MarkedLocal::doorSys;
};

void PrintTo(const HostCase& c, std::ostream* out) {
  *out << c.name;
}

class HostPty : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostPty, TheCallerBuysAndNothingTheCallerSendsActsAsTheSysop) {
  TempDir marks;
  DoorProcess door(TALLYPAY_BINARY);
  const std::string directory = door.Dir().Path().string();
  const bool door32 = GetParam().dropFile == MarkedLocal::door32;
  door.Dir().Write("door.cfg", std::string(door32 ? "DOOR32" : "GAP") + "\r\n" + directory +
                                   "/\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
  if (door32) {
    door.Dir().Write("DOOR32.SYS", Door32Sys({.commType = 0, .handle = -1}));
  } else {
    door.Dir().Write("DOOR.SYS", DoorSysMarkedLocal());
    door.Dir().Write("SFDOORS.DAT", JoinCrLf(SfDoorsLines(SfDoorsFields{})));
  }
  door.Dir().Write("TALLYPAY.DAT", ChargeConfigText(SampleItems()));
  const auto shell =
      door.Dir().Write("sysop-shell", "#!/bin/sh\ntouch \"$SHELL_MARKER\"\nexit 0\n");
  ASSERT_EQ(::chmod(shell.c_str(), 0755), 0);
  door.SetEnv("SHELL", shell.string());
  door.SetEnv("SHELL_MARKER", (marks.Path() / "shell-ran").string());
  if (GetParam().link == LinkSetting::stdio) door.SetEnv("TALLYPAY_LINK", "stdio");
  Peer& caller = door.UseHostPty();
  door.Start({"door.cfg"});

  // Probed as a remote caller, with the answer of an ANSI terminal.
  ASSERT_TRUE(caller.WaitFor("\x1b[6n")) << caller.Received();
  ASSERT_TRUE(caller.Send("\x1b[1;1R"));
  ASSERT_TRUE(caller.WaitFor("Commands [")) << caller.Received();
  // At item C's confirmation, which takes Y, N and Q only, every sysop key the caller can send.
  ASSERT_TRUE(caller.Send("c"));
  ASSERT_TRUE(caller.WaitFor("]=No ->")) << caller.Received();
  ASSERT_TRUE(caller.Send(kSysopKeyBurst));
  ASSERT_TRUE(caller.Send("n"));
  ASSERT_TRUE(caller.WaitFor("Commands [")) << caller.Received();
  ASSERT_TRUE(caller.Type(LinkCardPurchase().steps));

  const auto status = door.WaitExit();
  ASSERT_TRUE(status) << caller.Received();
  EXPECT_TRUE(status->Exited(0)) << caller.Received();
  EXPECT_FALSE(marks.Has("shell-ran"));
  // No chat, no shell notice, and the caller's screens came in colour.
  EXPECT_EQ(caller.Received().find("Chat Mode"), std::string::npos);
  EXPECT_EQ(caller.Received().find("dropped to DOS"), std::string::npos);
  EXPECT_NE(caller.Received().find(BuildSgr(14)), std::string::npos) << caller.Received();
  const std::string order = door.Dir().Read("ORDERS.TXT");
  EXPECT_EQ(order.rfind("\"KESTREL-0042\",\"P\",\"1000\",\"4111111111111111\",", 0), 0u) << order;
  EXPECT_NE(door.Dir().Read("CHARGE.LOG").find("User Name    : JOHN Q DOE"), std::string::npos);
  EXPECT_FALSE(door.Dir().Has("ERROR.LOG"));
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostPty,
                         ::testing::Values(HostCase{"LinkUnset", LinkSetting::unset},
                                           HostCase{"LinkStdio", LinkSetting::stdio},
                                           HostCase{"Door32CommTypeZero", LinkSetting::unset,
                                                    MarkedLocal::door32}),
                         [](const auto& info) { return std::string(info.param.name); });

// Under such a host stderr is the caller's terminal too: a start-up failure must not show the
// caller the host's paths, so it goes to ERROR.LOG.
TEST(HostPtyStartUp, AFailureShowsTheCallerNothingAndIsLogged) {
  DoorProcess door(TALLYPAY_BINARY);
  const std::string directory = door.Dir().Path().string();
  door.Dir().Write("door.cfg",
                   "GAP\r\n" + directory + "/\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
  Peer& caller = door.UseHostPty();
  door.Start({"door.cfg"});
  const auto status = door.WaitExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->Exited(0));
  caller.Drain();
  EXPECT_EQ(caller.Received().find("DOOR.SYS"), std::string::npos) << caller.Received();
  EXPECT_EQ(caller.Received().find("ERROR"), std::string::npos) << caller.Received();
  const std::string log = door.Dir().Read("ERROR.LOG");
  EXPECT_NE(log.find(": ERROR: "), std::string::npos) << log;
  EXPECT_NE(log.find("DOOR.SYS not found!\r\n"), std::string::npos) << log;
}

// A console setting that names no terminal is a start-up failure of its own, on stderr (here
// the sysop's, not the caller's).
TEST(ConsoleSetting, NamingNoTerminalIsAStartUpFailure) {
  DoorProcess door(TALLYPAY_BINARY);
  WriteSfCall(door);
  door.SetEnv("TALLYPAY_CONSOLE", (door.Dir().Path() / "door.cfg").string());
  door.Start({"door.cfg"});
  const auto status = door.WaitExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->Exited(0));
  EXPECT_NE(door.Stderr().find("ERROR: TALLYPAY_CONSOLE names no terminal: "), std::string::npos)
      << door.Stderr();
  EXPECT_FALSE(door.Dir().Has("ORDERS.TXT"));
}

// TALLYPAY_CONSOLE set by mistake under such a host names the caller's own terminal: the door
// refuses it before it has drawn, rung or written anything there (no alternate screen, no bells,
// no message on stderr, which is the caller's too), and the reason goes to ERROR.LOG.
TEST(HostPtyStartUp, AConsoleThatIsTheCallersTerminalWritesTheCallerNothing) {
  for (const bool byPath : {false, true}) {
    SCOPED_TRACE(byPath ? "the caller's terminal by its path" : "tty");
    DoorProcess door(TALLYPAY_BINARY);
    const std::string directory = door.Dir().Path().string();
    door.Dir().Write("door.cfg",
                     "GAP\r\n" + directory + "/\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
    door.Dir().Write("DOOR.SYS", DoorSysMarkedLocal());
    door.Dir().Write("TALLYPAY.DAT", ChargeConfigText(SampleItems()));
    Peer& caller = door.UseHostPty();
    door.SetEnv("TALLYPAY_CONSOLE", byPath ? door.LinkPath() : "tty");
    door.Start({"door.cfg"});
    const auto status = door.WaitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->Exited(0));
    caller.Drain();
    EXPECT_EQ(caller.Received(), "");
    EXPECT_TRUE(SameTermios(door.LinkTermios(), door.LinkTermiosAtStart()))
        << DescribeTermios(door.LinkTermios());
    const std::string log = door.Dir().Read("ERROR.LOG");
    EXPECT_NE(log.find(": ERROR: The caller's link stdio is the sysop's console!\r\n"),
              std::string::npos)
        << log;
    EXPECT_FALSE(door.Dir().Has("ORDERS.TXT"));
  }
}

}  // namespace
}  // namespace tallypay::testing
