// Signals to the real binary: SIGHUP and SIGTERM while it waits for a key in the middle of a form
// end it with exit code 0 and give the sysop's console terminal back exactly as it was, in a
// remote call and in a local logon; while an account command runs, they stop it and the door
// finishes what is left of the purchase; and a socket link nobody reads any more (where a write
// raises SIGPIPE) is a lost carrier, not the door's death.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "support/door_fixture.h"
#include "support/pty_harness.h"
#include "support/purchase_scripts.h"

namespace tallypay::testing {
namespace {

const std::string kAnsiProbe = "\x1b[6n";
const std::string kCardNumberPrompt = "Enter The Card Number of your ";
// Item C, yes, a card, past the notice, Visa: the door then waits for the card number.
const std::string kToTheCardNumber = "cy1xv";

void WriteDoorFiles(DoorProcess& door, long rate) {
  door.Dir().Write("door.cfg", "SF\r\n" + door.Dir().Path().string() +
                                   "/\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
  door.Dir().Write(
      "SFDOORS.DAT",
      JoinCrLf(SfDoorsLines(SfDoorsFields{.baudRate = rate, .comPort = rate == 0 ? 0 : 1})));
  door.Dir().Write("TALLYPAY.DAT", ChargeConfigText(SampleItems()));
}

bool ScreenShows(const Peer& console, std::string_view text) {
  return console.Screen().Text().find(text) != std::string::npos;
}

struct SignalCase {
  const char* name;
  int signal;
  bool remote;  // a remote call on a socket, else a local logon at the console
};

void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << c.name;
}

class SignalAtAKeyWait : public ::testing::TestWithParam<SignalCase> {};

INSTANTIATE_TEST_SUITE_P(Calls, SignalAtAKeyWait,
                         ::testing::Values(SignalCase{"HangUpSignalInARemoteCall", SIGHUP, true},
                                           SignalCase{"TerminateInARemoteCall", SIGTERM, true},
                                           SignalCase{"HangUpSignalInALocalLogon", SIGHUP, false},
                                           SignalCase{"TerminateInALocalLogon", SIGTERM, false}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_P(SignalAtAKeyWait, EndsTheDoorAndRestoresTheConsole) {
  const SignalCase& c = GetParam();
  DoorProcess door(TALLYPAY_BINARY);
  WriteDoorFiles(door, c.remote ? 9600 : 0);
  Peer& console = door.UseConsolePty();
  Peer* caller = c.remote ? &door.UseStdioSocketLink() : nullptr;
  door.Start(c.remote ? std::vector<std::string>{"door.cfg"}
                      : std::vector<std::string>{"door.cfg", "/L"});
  if (c.remote) {
    ASSERT_TRUE(caller->WaitFor(kAnsiProbe)) << caller->Received() << door.Stderr();
    ASSERT_TRUE(caller->Send("\x1b[12;40R"));
    ASSERT_TRUE(caller->WaitFor("Commands [")) << caller->Received();
    ASSERT_TRUE(caller->Send(kToTheCardNumber));
    ASSERT_TRUE(caller->WaitFor(kCardNumberPrompt)) << caller->Received();
  } else {
    ASSERT_TRUE(console.WaitUntil([&] { return ScreenShows(console, "Please enter your name:"); }))
        << console.Screen().Text() << door.Stderr();
    ASSERT_TRUE(console.Send("JOHN Q DOE\r"));
    ASSERT_TRUE(console.WaitForRow(23, "Commands [")) << console.Screen().Text();
    ASSERT_TRUE(console.Send(kToTheCardNumber));
  }
  // The console shows the prompt once the door has drawn it and is waiting.
  ASSERT_TRUE(console.WaitUntil([&] { return ScreenShows(console, kCardNumberPrompt); }))
      << console.Screen().Text();

  door.Signal(c.signal);
  const auto status = door.WaitExit();
  ASSERT_TRUE(status) << "still running after the signal";
  EXPECT_TRUE(status->Exited(0)) << "exit " << status->code << ", signal " << status->signal << "\n"
                                 << door.Stderr();
  EXPECT_TRUE(SameTermios(door.ConsoleTermios(), door.ConsoleTermiosAtStart()))
      << DescribeTermios(door.ConsoleTermios()) << "\nbefore:\n"
      << DescribeTermios(door.ConsoleTermiosAtStart());
  EXPECT_FALSE(door.Dir().Has("ORDERS.TXT"));
}

// Gone, or a zombie nobody has reaped yet.
bool Stopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;
  const std::size_t end = text.rfind(')');
  return end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'Z';
}

// A hang-up while the account command runs, with the signals Synchronet sends (SIGHUP, then
// SIGTERM): the command is stopped instead of waited for, and the door still writes the next
// channel's file and the CHARGE.LOG entry before it ends by itself.
TEST(SignalsDuringAnAccountCommand, StopTheCommandAndTheDoorFinishesItsChannelsAndLog) {
  DoorProcess door(TALLYPAY_BINARY);
  WriteDoorFiles(door, 9600);
  const auto command = door.Dir().Write(
      "acct.sh", "#!/bin/sh\necho $$ > acct.pid.new\nmv acct.pid.new acct.pid\nexec sleep 100\n");
  ASSERT_EQ(::chmod(command.c_str(), 0755), 0);
  door.SetEnv("TALLYPAY_ACCOUNT", "command:acct.sh,moduser");
  door.SetEnv("TALLYPAY_CONSOLE", "none");
  Peer& caller = door.UsePtyLink();
  door.Start({"door.cfg"});
  ASSERT_TRUE(caller.WaitFor(kAnsiProbe)) << caller.Received() << door.Stderr();
  ASSERT_TRUE(caller.Send("\x1b[12;40R"));
  ASSERT_TRUE(caller.WaitFor("Commands [")) << caller.Received();
  ASSERT_TRUE(caller.Type(LinkCardPurchase().steps)) << caller.Received();
  // The order is saved and the command is running.
  const auto deadline = std::chrono::steady_clock::now() + kGenerousWait;
  while (!door.Dir().Has("acct.pid") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(door.Dir().Has("acct.pid")) << caller.Received() << door.Stderr();
  const pid_t program = std::stoi(door.Dir().Read("acct.pid"));
  ASSERT_TRUE(door.Dir().Has("ORDERS.TXT"));

  caller.HangUp();
  const auto signalled = std::chrono::steady_clock::now();
  door.Signal(SIGHUP);
  door.Signal(SIGTERM);
  const auto status = door.WaitExit();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - signalled);
  ::testing::Test::RecordProperty("milliseconds_from_signal_to_exit",
                                  static_cast<int>(took.count()));
  ASSERT_TRUE(status) << "still running after the signals";
  EXPECT_TRUE(status->Exited(0)) << "exit " << status->code << ", signal " << status->signal;
  // Before the door was gone, so was the program.
  EXPECT_TRUE(Stopped(program));
  EXPECT_TRUE(door.Dir().Has("MODUSER.DAT"));
  EXPECT_NE(door.Dir().Read("CHARGE.LOG").find("User Name    : JOHN Q DOE"), std::string::npos)
      << door.Dir().Read("CHARGE.LOG");
  const std::string log = door.Dir().Read("ERROR.LOG");
  EXPECT_NE(log.find("ACCOUNT COMMAND acct.sh was stopped: the door was told to end"),
            std::string::npos)
      << log;
}

class DeadLink : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Forms, DeadLink, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Stdio" : "InheritedDescriptor";
                         });

TEST_P(DeadLink, WritingToASocketNobodyReadsIsALostCarrier) {
  DoorProcess door(TALLYPAY_BINARY);
  WriteDoorFiles(door, 9600);
  door.SetEnv("TALLYPAY_CONSOLE", "none");
  Peer& caller = GetParam() ? door.UseStdioSocketLink() : door.UseFdSocketLink(5);
  door.Start({"door.cfg"});
  ASSERT_TRUE(caller.WaitFor(kAnsiProbe)) << caller.Received() << door.Stderr();
  ASSERT_TRUE(caller.Send("\x1b[12;40R"));
  ASSERT_TRUE(caller.WaitFor("Commands [")) << caller.Received();
  // The caller's side stops reading but still sends: the door reads a key, no end of input, and
  // its answer goes into a socket whose reader is gone (EPIPE, and SIGPIPE unless ignored).
  ASSERT_EQ(::shutdown(caller.Fd(), SHUT_RD), 0);
  ASSERT_TRUE(caller.Send("c"));
  const auto status = door.WaitExit();
  ASSERT_TRUE(status) << "still running after the link died";
  EXPECT_TRUE(status->Exited(0)) << "exit " << status->code << ", signal " << status->signal;
}

}  // namespace
}  // namespace tallypay::testing
