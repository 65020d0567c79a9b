// Files that are not what their names say, given to the real binary: /dev/zero behind the name of
// each file the door reads, a FIFO as a screen file and as the order file, and another process
// keeping the order file's record lock. The door neither hangs nor grows (it runs under an
// address-space limit): it ends with the reader's message or skips the screen, its exit handler
// gives the sysop's console back, and a termination signal ends it wherever it waits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <fstream>

#include "support/child_process.h"
#include "support/door_fixture.h"
#include "support/pty_harness.h"
#include "support/purchase_scripts.h"

namespace tallypay::testing {
namespace {

// Far more than the door needs, far less than a file read without end would take.
constexpr std::size_t kAddressSpace = std::size_t{1} << 30;

const std::string kAnsiProbe = "\x1b[6n";
// A Visa purchase of item A up to its save: the door then writes the order line.
std::vector<TypedStep> CardPurchaseToTheSave() {
  std::vector<TypedStep> steps = CardPurchaseOfItemA();
  steps.back().keys = "ys";
  return steps;
}

// A remote call at 38400 on COM1 from an SF host (or a GAP one, whose drop file is DOOR.SYS).
void WriteDoorFiles(DoorProcess& door, std::string_view bbsType) {
  door.Dir().Write("door.cfg", std::string(bbsType) + "\r\n" + door.Dir().Path().string() +
                                   "/\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
  door.Dir().Write("SFDOORS.DAT",
                   JoinCrLf(SfDoorsLines(SfDoorsFields{.baudRate = 38400, .comPort = 1})));
  std::vector<std::string> doorSys(38, "0");
  doorSys[0] = "COM1:";
  doorSys[1] = "38400";
  doorSys[9] = "JOHN Q DOE";
  doorSys[18] = "60";
  door.Dir().Write("DOOR.SYS", JoinCrLf(doorSys));
  door.Dir().Write("TALLYPAY.DAT", ChargeConfigText(SampleItems()));
  door.Dir().Write("MAIN.ANS", "The main menu screen\r\n");
}

void ZeroBehind(DoorProcess& door, std::string_view name) {
  const std::filesystem::path path = door.Dir().Path() / std::string(name);
  std::filesystem::remove(path);
  std::filesystem::create_symlink("/dev/zero", path);
}

struct Started {
  Peer* console = nullptr;
  Peer* caller = nullptr;
};

Started Start(DoorProcess& door) {
  door.LimitAddressSpace(kAddressSpace);
  Started started;
  started.console = &door.UseConsolePty();
  started.caller = &door.UseStdioSocketLink();
  door.Start({"door.cfg"});
  return started;
}

void ExpectConsoleGivenBack(const DoorProcess& door) {
  EXPECT_TRUE(SameTermios(door.ConsoleTermios(), door.ConsoleTermiosAtStart()))
      << DescribeTermios(door.ConsoleTermios()) << "\nbefore:\n"
      << DescribeTermios(door.ConsoleTermiosAtStart());
}

struct ZeroCase {
  const char* name;
  const char* file;  // /dev/zero behind this name
  const char* bbsType;
  const char* stderrHas;  // the message the door ends with; nullptr: the screen is skipped
  int exitCode;
};

void PrintTo(const ZeroCase& c, std::ostream* out) {
  *out << c.name;
}

class DevZero : public ::testing::TestWithParam<ZeroCase> {};

INSTANTIATE_TEST_SUITE_P(
    EachFile, DevZero,
    ::testing::Values(ZeroCase{"DoorConfiguration", "door.cfg", "SF",
                               "Error in configuration file 'door.cfg'!", 0},
                      ZeroCase{"SfDoorsAsTheDropFile", "SFDOORS.DAT", "SF", "SFDOORS.DAT!", 0},
                      ZeroCase{"DoorSys", "DOOR.SYS", "GAP",
                               "ERROR: Could not read from file: ", 0},
                      ZeroCase{"SfDoorsForTheAccountUpgrade", "SFDOORS.DAT", "GAP",
                               "SFDOORS.DAT: not a regular file (a character device)", EINVAL},
                      ZeroCase{"TallypayDat", "TALLYPAY.DAT", "SF",
                               "TALLYPAY.DAT: not a regular file (a character device)", EINVAL},
                      ZeroCase{"MainMenuScreen", "MAIN.ANS", "SF", nullptr, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(DevZero, EndsWithTheReadersMessageOrSkipsTheScreen) {
  const ZeroCase& c = GetParam();
  DoorProcess door(TALLYPAY_BINARY);
  WriteDoorFiles(door, c.bbsType);
  ZeroBehind(door, c.file);
  const Started started = Start(door);
  // A door that ends at start-up closes the link before it asks.
  if (started.caller->WaitFor(kAnsiProbe)) {
    ASSERT_TRUE(started.caller->Send("\x1b[1;1R"));
  }
  if (c.stderrHas == nullptr) {
    ASSERT_TRUE(started.caller->WaitFor("Commands [")) << started.caller->Received();
    ASSERT_TRUE(started.caller->Send("q"));
  }
  const auto status = door.WaitExit();
  ASSERT_TRUE(status) << "still running";
  EXPECT_TRUE(status->Exited(c.exitCode))
      << "exit " << status->code << ", signal " << status->signal << "\n"
      << door.Stderr();
  if (c.stderrHas != nullptr) {
    EXPECT_NE(door.Stderr().find(c.stderrHas), std::string::npos) << door.Stderr();
  }
  ExpectConsoleGivenBack(door);
  EXPECT_FALSE(door.Dir().Has("ORDERS.TXT"));
}

TEST(Fifo, AsTheMainMenuScreenIsSkippedAndSigtermEndsTheDoor) {
  DoorProcess door(TALLYPAY_BINARY);
  WriteDoorFiles(door, "SF");
  std::filesystem::remove(door.Dir().Path() / "MAIN.ANS");
  ASSERT_EQ(::mkfifo((door.Dir().Path() / "MAIN.ANS").c_str(), 0600), 0);
  const Started started = Start(door);
  ASSERT_TRUE(started.caller->WaitFor(kAnsiProbe)) << door.Stderr();
  ASSERT_TRUE(started.caller->Send("\x1b[1;1R"));
  ASSERT_TRUE(started.caller->WaitFor("Commands [")) << started.caller->Received();
  door.Signal(SIGTERM);
  const auto status = door.WaitExit();
  ASSERT_TRUE(status) << "still running after SIGTERM";
  EXPECT_TRUE(status->Exited(0)) << "exit " << status->code << ", signal " << status->signal;
  ExpectConsoleGivenBack(door);
}

TEST(Fifo, AsTheOrderFileEndsTheDoorWithItsReportAndWritesNothing) {
  DoorProcess door(TALLYPAY_BINARY);
  WriteDoorFiles(door, "SF");
  ASSERT_EQ(::mkfifo((door.Dir().Path() / "ORDERS.TXT").c_str(), 0600), 0);
  const std::string sfDoors = door.Dir().Read("SFDOORS.DAT");
  const Started started = Start(door);
  ASSERT_TRUE(started.caller->WaitFor(kAnsiProbe)) << door.Stderr();
  ASSERT_TRUE(started.caller->Send("\x1b[1;1R"));
  ASSERT_TRUE(started.caller->WaitFor("Commands [")) << started.caller->Received();
  ASSERT_TRUE(started.caller->Type(CardPurchaseToTheSave()));
  const auto status = door.WaitExit();
  ASSERT_TRUE(status) << "still running";
  EXPECT_TRUE(status->Exited(EINVAL))
      << "exit " << status->code << ", signal " << status->signal << "\n"
      << door.Stderr();
  EXPECT_NE(door.Stderr().find("ORDERS.TXT: not a regular file (a FIFO)"), std::string::npos)
      << door.Stderr();
  EXPECT_EQ(door.Dir().Read("SFDOORS.DAT"), sfDoors);
  EXPECT_FALSE(door.Dir().Has("CHARGE.LOG"));
  ExpectConsoleGivenBack(door);
}

std::string SystemCallFile(pid_t pid) {
  return "/proc/" + std::to_string(pid) + "/syscall";
}

// The system call a process is blocked in (the first field of /proc/PID/syscall), or -1 while it
// runs.
long CurrentSystemCall(pid_t pid) {
  std::ifstream in(SystemCallFile(pid));
  long number = -1;
  in >> number;
  return in ? number : -1;
}

TEST(RecordLock, SigtermEndsTheWaitForALockAnotherProcessKeeps) {
  DoorProcess door(TALLYPAY_BINARY);
  WriteDoorFiles(door, "SF");
  const LockHolder other(door.Dir().Path() / "ORDERS.TXT");
  ASSERT_TRUE(other.Held());
  const Started started = Start(door);
  ASSERT_TRUE(started.caller->WaitFor(kAnsiProbe)) << door.Stderr();
  ASSERT_TRUE(started.caller->Send("\x1b[1;1R"));
  ASSERT_TRUE(started.caller->WaitFor("Commands [")) << started.caller->Received();
  ASSERT_TRUE(started.caller->Type(CardPurchaseToTheSave()));
  // Between its tries for the lock the door sleeps; nowhere else in a purchase does it.
  if (!std::ifstream(SystemCallFile(door.Pid()))) GTEST_SKIP() << "no /proc/PID/syscall here";
  const auto deadline = std::chrono::steady_clock::now() + kGenerousWait;
  bool sleeping = false;
  while (!sleeping && std::chrono::steady_clock::now() < deadline) {
    const long call = CurrentSystemCall(door.Pid());
    sleeping = call == SYS_clock_nanosleep;
#ifdef SYS_nanosleep
    sleeping = sleeping || call == SYS_nanosleep;
#endif
    if (!sleeping) ::usleep(1000);
  }
  ASSERT_TRUE(sleeping) << "the door never waited for the lock";
  door.Signal(SIGTERM);
  const auto status = door.WaitExit();
  ASSERT_TRUE(status) << "still running after SIGTERM";
  // Not the lock's patience running out (EAGAIN after ten seconds): the request itself.
  EXPECT_TRUE(status->Exited(EINTR))
      << "exit " << status->code << ", signal " << status->signal << "\n"
      << door.Stderr();
  EXPECT_EQ(door.Dir().Read("ORDERS.TXT"), "");
  EXPECT_FALSE(door.Dir().Has("CHARGE.LOG"));
  ExpectConsoleGivenBack(door);
}

}  // namespace
}  // namespace tallypay::testing
