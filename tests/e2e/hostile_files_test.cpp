// Files that are not what their names say, given to the real binary: /dev/zero behind the name of
// each file the door reads, a FIFO as a screen file and as the order file, and another process
// keeping the order file's record lock. The door neither hangs nor grows (it runs under an
// address-space limit): it ends with the reader's message or skips the screen, its exit handler
// gives the sysop's console back, and a termination signal ends it wherever it waits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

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
  std::vector<TypedStep> steps = LinkCardPurchase().steps;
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

TEST(Fifo, AsTheOrderFileEndsTheDoorAtStartUpAndWritesNothing) {
  DoorProcess door(TALLYPAY_BINARY);
  WriteDoorFiles(door, "SF");
  ASSERT_EQ(::mkfifo((door.Dir().Path() / "ORDERS.TXT").c_str(), 0600), 0);
  const std::string sfDoors = door.Dir().Read("SFDOORS.DAT");
  const Started started = Start(door);
  ASSERT_TRUE(started.caller->WaitFor(kAnsiProbe)) << door.Stderr();
  ASSERT_TRUE(started.caller->Send("\x1b[1;1R"));
  const auto status = door.WaitExit();
  ASSERT_TRUE(status) << "still running";
  EXPECT_TRUE(status->Exited(0)) << "exit " << status->code << ", signal " << status->signal << "\n"
                                 << door.Stderr();
  // Before the caller was offered anything to type.
  started.caller->Drain();
  EXPECT_EQ(started.caller->Received().find("Commands ["), std::string::npos);
  EXPECT_NE(
      door.Dir()
          .Read("ERROR.LOG")
          .find(": ORDER FILE ORDERS.TXT CANNOT BE WRITTEN: not a regular file (a FIFO)!\r\n"),
      std::string::npos)
      << door.Dir().Read("ERROR.LOG");
  EXPECT_EQ(door.Dir().Read("SFDOORS.DAT"), sfDoors);
  EXPECT_FALSE(door.Dir().Has("CHARGE.LOG"));
  ExpectConsoleGivenBack(door);
}

// Watches a file for being opened (inotify), so a test learns when the door has come to it
// without reading the door's own /proc files, which a process that is not dumpable keeps from
// other users.
class OpenWatch {
 public:
  explicit OpenWatch(const std::filesystem::path& path)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0 && ::inotify_add_watch(fd_, path.c_str(), IN_OPEN) < 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~OpenWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;
  [[nodiscard]] bool Watching() const { return fd_ >= 0; }
  // True once the file has been opened since the watch began, false after the time-out.
  bool WaitForOpen(std::chrono::milliseconds timeout = kGenerousWait) {
    struct pollfd ready {
      fd_, POLLIN, 0
    };
    if (::poll(&ready, 1, static_cast<int>(timeout.count())) <= 0) return false;
    alignas(inotify_event) char events[4096];
    return ::read(fd_, events, sizeof events) > 0;
  }

 private:
  int fd_;
};

TEST(RecordLock, SigtermEndsTheWaitForALockAnotherProcessKeeps) {
  DoorProcess door(TALLYPAY_BINARY);
  WriteDoorFiles(door, "SF");
  const LockHolder other(door.Dir().Path() / "ORDERS.TXT");
  ASSERT_TRUE(other.Held());
  OpenWatch orders(door.Dir().Path() / "ORDERS.TXT");
  ASSERT_TRUE(orders.Watching());
  const Started started = Start(door);
  ASSERT_TRUE(started.caller->WaitFor(kAnsiProbe)) << door.Stderr();
  ASSERT_TRUE(started.caller->Send("\x1b[1;1R"));
  ASSERT_TRUE(started.caller->WaitFor("Commands [")) << started.caller->Received();
  ASSERT_TRUE(started.caller->Type(CardPurchaseToTheSave()));
  // The door opens the order file to append the line, and then waits for its lock; a
  // termination request that comes by then ends the wait at its first look.
  ASSERT_TRUE(orders.WaitForOpen()) << "the door never came to the order file";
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
