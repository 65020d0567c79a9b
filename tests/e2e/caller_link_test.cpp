// Remote calls of the real binary over each form of the caller's link: a pseudo-terminal slave,
// a socket or a pseudo-terminal on the standard streams, an inherited socket, a TCP connection
// the door makes, and telnet on an inherited socket; hang-ups, termination signals and the
// start-up failures of the link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>

#include "support/door_fixture.h"
#include "support/pty_harness.h"
#include "support/sf_call.h"

namespace tallypay::testing {
namespace {

using std::chrono::steady_clock;

const std::string kRipProbe = "\x1b[!\b \b\b \b\b \b";
const std::string kAnsiProbe = "\x1b[6n\b \b\b \b\b \b\b \b";

enum class Form { ptySlave, stdioSocket, stdioPty, fdSocket, tcp };

std::string FormName(Form form) {
  switch (form) {
    case Form::ptySlave:
      return "PtySlave";
    case Form::stdioSocket:
      return "StdioSocket";
    case Form::stdioPty:
      return "StdioPty";
    case Form::fdSocket:
      return "FdSocket";
    case Form::tcp:
      return "Tcp";
  }
  return "";
}
void PrintTo(Form form, std::ostream* out) {
  *out << FormName(form);
}

// The door directory of a remote call at the given rate, the console headless.
void WriteRemoteCall(DoorProcess& door, long rate, int comPort = 1) {
  WriteSfCall(door, SfDoorsFields{.baudRate = rate, .comPort = comPort});
  door.Dir().Write("MAIN.ANS", "\x1b[1;33mMAIN MENU IN COLOUR\x1b[0m\r\n");
  door.Dir().Write("MAIN.ASC", "MAIN MENU IN PLAIN TEXT\r\n");
  door.SetEnv("TALLYPAY_CONSOLE", "none");
}

const std::string kAnsiMenu = "MAIN MENU IN COLOUR";
const std::string kPlainMenu = "MAIN MENU IN PLAIN TEXT";
const std::string kBar = "Commands [";

// One remote call over a link form, with the caller's end.
class Call {
 public:
  explicit Call(Form form, long rate = 9600, std::string_view suffix = "") : form_(form) {
    WriteRemoteCall(door, rate);
    switch (form) {
      case Form::ptySlave:
        caller_ = &door.UsePtyLink(suffix);
        break;
      case Form::stdioSocket:
        caller_ = &door.UseStdioSocketLink(suffix);
        break;
      case Form::stdioPty:
        caller_ = &door.UseStdioPtyLink(suffix);
        break;
      case Form::fdSocket:
        caller_ = &door.UseFdSocketLink(5, suffix);
        break;
      case Form::tcp:
        door.SetEnv("TALLYPAY_LINK", listener_.LinkSpec() + std::string(suffix));
        break;
    }
  }

  // Starts the door; for tcp:, takes the connection it makes.
  void Start() {
    door.Start({"door.cfg"});
    if (form_ == Form::tcp) {
      accepted_ = listener_.Accept();
      ASSERT_NE(accepted_, nullptr) << door.Stderr();
      caller_ = accepted_.get();
    }
  }

  Peer& Caller() { return *caller_; }
  // Ends the call from the caller's side: end of input on a socket (what the door sends can
  // still be read), a hang-up of a pseudo-terminal.
  void HangUp() {
    if (form_ == Form::ptySlave || form_ == Form::stdioPty) {
      caller_->HangUp();
    } else {
      caller_->ShutdownWrite();
    }
  }

  DoorProcess door{TALLYPAY_BINARY};

 private:
  Form form_;
  TcpListener listener_;
  std::unique_ptr<Peer> accepted_;
  Peer* caller_ = nullptr;
};

class CallerLink : public ::testing::TestWithParam<Form> {};

INSTANTIATE_TEST_SUITE_P(Forms, CallerLink,
                         ::testing::Values(Form::ptySlave, Form::stdioSocket, Form::stdioPty,
                                           Form::fdSocket, Form::tcp),
                         [](const ::testing::TestParamInfo<Form>& info) {
                           return FormName(info.param);
                         });

// Up to the main menu of an ANSI caller: the probes, the cursor report, the menu and its bar.
void ReachTheMenuAsAnsi(Call& call) {
  call.Start();
  Peer& caller = call.Caller();
  ASSERT_TRUE(caller.WaitFor("Detecting Emulation....")) << caller.Received();
  ASSERT_TRUE(caller.WaitFor(kRipProbe)) << caller.Received();
  ASSERT_TRUE(caller.WaitFor(kAnsiProbe)) << caller.Received();
  ASSERT_TRUE(caller.Send("\x1b[12;40R"));
  ASSERT_TRUE(caller.WaitFor(kAnsiMenu)) << caller.Received();
  ASSERT_TRUE(caller.WaitFor(kBar)) << caller.Received();
}

TEST_P(CallerLink, AnAnsiCallerGetsTheAnsiMenuAndQuitsWithCodeOne) {
  Call call(GetParam());
  ASSERT_NO_FATAL_FAILURE(ReachTheMenuAsAnsi(call));
  Peer& caller = call.Caller();
  ASSERT_TRUE(caller.Send("q"));
  const auto status = call.door.WaitExit();
  ASSERT_TRUE(status) << caller.Received();
  EXPECT_TRUE(status->Exited(1)) << call.door.Stderr();
  EXPECT_EQ(call.door.Stderr(), "");
  // A raw link: the caller's bytes are not echoed back, and line ends go out as written.
  caller.Drain();
  EXPECT_EQ(caller.Received().find("12;40R"), std::string::npos) << caller.Received();
  EXPECT_EQ(caller.Received().find("\r\r\n"), std::string::npos) << caller.Received();
}

TEST_P(CallerLink, HangingUpAtTheMenuEndsTheDoor) {
  Call call(GetParam());
  ASSERT_NO_FATAL_FAILURE(ReachTheMenuAsAnsi(call));
  call.HangUp();
  // Well before the three idle minutes that would end it otherwise.
  const auto status = call.door.WaitExit();
  ASSERT_TRUE(status) << "still waiting after the hang-up";
  EXPECT_TRUE(status->Exited(0)) << call.door.Stderr();
}

TEST_P(CallerLink, TerminationSignalsAtTheMenuEndTheDoor) {
  for (const int signal : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(signal == SIGHUP ? "SIGHUP" : "SIGTERM");
    Call call(GetParam());
    ASSERT_NO_FATAL_FAILURE(ReachTheMenuAsAnsi(call));
    call.door.Signal(signal);
    const auto status = call.door.WaitExit();
    ASSERT_TRUE(status) << "still waiting after the signal";
    EXPECT_TRUE(status->Exited(0));
  }
}

TEST(CallerLinkTiming, ASilentCallerAt9600GetsThePlainMenuAfterOneTimeout) {
  for (const Form form : {Form::ptySlave, Form::stdioSocket}) {
    SCOPED_TRACE(FormName(form));
    Call call(form, 9600);
    const steady_clock::time_point start = steady_clock::now();
    call.Start();
    Peer& caller = call.Caller();
    ASSERT_TRUE(caller.WaitFor(kRipProbe + kAnsiProbe)) << caller.Received();
    ASSERT_TRUE(caller.WaitFor(kPlainMenu)) << caller.Received();
    const auto elapsed = steady_clock::now() - start;
    // One wait of 3 x 18 timer ticks, a little under 3 seconds, for both queries.
    EXPECT_GE(elapsed, std::chrono::milliseconds(2900));
    EXPECT_LT(elapsed, kGenerousWait);
    EXPECT_EQ(caller.Received().find("\x1b[6n", caller.Received().find(kAnsiProbe) + 1),
              std::string::npos);
    EXPECT_EQ(caller.Received().find(kAnsiMenu), std::string::npos);
    ASSERT_TRUE(caller.Send("Q"));
    const auto status = call.door.WaitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->Exited(1));
  }
}

TEST(CallerLinkFlowControl, XoffHoldsTheMenuUntilXon) {
  Call call(Form::ptySlave);
  call.Start();
  Peer& caller = call.Caller();
  ASSERT_TRUE(caller.WaitFor(kAnsiProbe)) << caller.Received();
  // The report and an XOFF at once: the menu that follows must wait for the XON.
  ASSERT_TRUE(caller.Send("\x1b[12;40R\x13"));
  // Not a measurement: on a slow machine this only checks less.
  EXPECT_FALSE(caller.WaitFor(kAnsiMenu, std::chrono::seconds(3))) << caller.Received();
  ASSERT_TRUE(caller.Send("\x11"));
  ASSERT_TRUE(caller.WaitFor(kAnsiMenu)) << caller.Received();
  ASSERT_TRUE(caller.WaitFor(kBar)) << caller.Received();
  // Neither XOFF nor XON was taken for a key.
  ASSERT_TRUE(caller.Send("q"));
  const auto status = call.door.WaitExit();
  ASSERT_TRUE(status && status->Exited(1));
}

TEST(CallerLinkTerminal, AStdioTerminalIsRawWhileTheDoorRunsAndRestoredAfter) {
  Call call(Form::stdioPty, 9600);
  const int flagsBefore = call.door.LinkDescriptorFlags();
  call.Start();
  Peer& caller = call.Caller();
  ASSERT_TRUE(caller.WaitFor(kRipProbe)) << caller.Received();
  const termios during = call.door.LinkTermios();
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(during.c_iflag & (IXON | IXOFF | ICRNL), 0u);
  EXPECT_EQ(during.c_oflag & OPOST, 0u);
  ASSERT_TRUE(caller.WaitFor(kAnsiProbe));
  ASSERT_TRUE(caller.Send("\x1b[1;1R"));
  ASSERT_TRUE(caller.WaitFor(kBar)) << caller.Received();
  ASSERT_TRUE(caller.Send("q"));
  const auto status = call.door.WaitExit();
  ASSERT_TRUE(status && status->Exited(1));
  EXPECT_TRUE(SameTermios(call.door.LinkTermios(), call.door.LinkTermiosAtStart()))
      << DescribeTermios(call.door.LinkTermios()) << "\n"
      << DescribeTermios(call.door.LinkTermiosAtStart());
  EXPECT_EQ(call.door.LinkDescriptorFlags(), flagsBefore);
}

TEST(CallerLinkTerminal, ADeviceIsSetAsASerialPortAndGivenBackWithDtrKeptUp) {
  DoorProcess door(TALLYPAY_BINARY);
  WriteRemoteCall(door, 2400);
  // A locked port rate wins over the connection's.
  door.Dir().Write("door.cfg", "SF\r\n" + door.Dir().Path().string() +
                                   "/\r\nHarbor Lights BBS\r\nSam Sysop\r\n19200\r\n");
  Peer& caller = door.UsePtyLink();
  // As a host may leave the line: hang up on the last close.
  termios hostSettings = door.LinkTermios();
  hostSettings.c_cflag |= HUPCL;
  door.SetLinkTermios(hostSettings);
  const termios before = door.LinkTermios();
  ASSERT_NE(before.c_cflag & HUPCL, 0u);
  door.Start({"door.cfg"});
  ASSERT_TRUE(caller.WaitFor(kRipProbe)) << caller.Received();
  const termios during = door.LinkTermios();
  EXPECT_EQ(::cfgetospeed(&during), static_cast<speed_t>(B19200));
  EXPECT_EQ(during.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
  EXPECT_EQ(during.c_cflag & HUPCL, 0u);
  EXPECT_NE(during.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(during.c_iflag & (IXON | IXOFF), 0u);
  ASSERT_TRUE(caller.WaitFor(kAnsiProbe)) << caller.Received();
  ASSERT_TRUE(caller.Send("\x1b[1;1R"));
  ASSERT_TRUE(caller.WaitFor(kBar)) << caller.Received();
  ASSERT_TRUE(caller.Send("q"));
  const auto status = door.WaitExit();
  ASSERT_TRUE(status && status->Exited(1));
  // The old settings, except that closing still must not hang up the call.
  termios expected = before;
  expected.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  EXPECT_TRUE(SameTermios(door.LinkTermios(), expected))
      << DescribeTermios(door.LinkTermios()) << "\n"
      << DescribeTermios(expected);
}

std::string Command(unsigned char verb, unsigned char option) {
  return {'\xff', static_cast<char>(verb), static_cast<char>(option)};
}

TEST(CallerLinkTelnet, ARawTelnetConnectionNegotiatesAndIsAnsweredThrough) {
  constexpr unsigned char kWill = 251, kWont = 252, kDo = 253, kDont = 254;
  constexpr unsigned char kEcho = 1, kSuppressGoAhead = 3, kTerminalType = 24, kNaws = 31;
  Call call(Form::fdSocket, 9600, ",telnet");
  call.Start();
  Peer& caller = call.Caller();
  ASSERT_TRUE(caller.WaitFor(Command(kWill, kEcho) + Command(kWill, kSuppressGoAhead)))
      << caller.Received();
  // What a telnet client sends on connecting, a window size among it.
  ASSERT_TRUE(caller.Send(Command(kDo, kEcho) + Command(kDo, kSuppressGoAhead) +
                          Command(kWill, kNaws) +
                          std::string("\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0", 9) +
                          Command(kWill, kTerminalType) + Command(kWill, kSuppressGoAhead)));
  ASSERT_TRUE(caller.WaitFor(kAnsiProbe)) << caller.Received();
  // The report with CR NUL after it, as a telnet client may send a CR.
  ASSERT_TRUE(caller.Send(std::string("\x1b[1;1R\r\0", 9)));
  ASSERT_TRUE(caller.WaitFor(kAnsiMenu)) << caller.Received();
  ASSERT_TRUE(caller.WaitFor(kBar)) << caller.Received();
  ASSERT_TRUE(caller.Send("q"));
  const auto status = call.door.WaitExit();
  ASSERT_TRUE(status && status->Exited(1)) << call.door.Stderr();
  caller.Drain();
  const std::string& sent = caller.Received();
  for (const std::string& answer :
       {Command(kDont, kNaws), Command(kDont, kTerminalType), Command(kDo, kSuppressGoAhead)}) {
    EXPECT_NE(sent.find(answer), std::string::npos) << sent;
  }
  // Agreed options are not answered again, and nothing is refused twice.
  EXPECT_EQ(sent.find(Command(kWill, kEcho), 3), std::string::npos);
  EXPECT_EQ(sent.find(Command(kWont, kEcho)), std::string::npos);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), '\xff'), 5) << sent;
}

struct FailureCase {
  const char* name;
  std::string link;  // TALLYPAY_LINK; "<console>" for the console's own terminal
  int comPort;
  std::string message;
};

TEST(CallerLinkStartUp, ALinkThatCannotServeIsAStartUpFailure) {
  int closedPort = 0;
  {
    TcpListener gone;
    closedPort = gone.Port();
  }
  const std::vector<FailureCase> cases = {
      {"a device that is not there", "/nonexistent/ttyS9", 1,
       "ERROR: Unable to open the caller's link /nonexistent/ttyS9: No such file or directory!"},
      {"no link for COM5", "", 5, "ERROR: No caller link for COM5"},
      {"a descriptor that is not open", "fd:77", 1,
       "ERROR: Unable to use the caller's link fd:77: Bad file descriptor!"},
      {"nobody listening", "tcp:127.0.0.1:" + std::to_string(closedPort), 1,
       "ERROR: Unable to connect the caller's link tcp:127.0.0.1:" + std::to_string(closedPort) +
           ": Connection refused!"},
      {"a file that is no terminal", "door.cfg-as-link", 1,
       "ERROR: The caller's link door.cfg-as-link is not a terminal!"},
      {"the sysop's console", "<console>", 1, " is the sysop's console!"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    DoorProcess door(TALLYPAY_BINARY);
    WriteRemoteCall(door, 9600, c.comPort);
    door.Dir().Write("door.cfg-as-link", "");
    if (c.link == "<console>") {
      door.UseConsolePty();
      door.SetEnv("TALLYPAY_CONSOLE", "tty");
      door.SetEnv("TALLYPAY_LINK", door.ConsolePath());
    } else {
      door.SetEnv("TALLYPAY_LINK", c.link);
    }
    door.Start({"door.cfg"});
    const auto status = door.WaitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->Exited(0));
    EXPECT_NE(door.Stderr().find(c.message), std::string::npos) << door.Stderr();
  }
}

}  // namespace
}  // namespace tallypay::testing
