// Start-up: the door configuration and command line, the local logon, the start-up failures and
// the order logic's missing files.
#include <gtest/gtest.h>

#include <cerrno>

#include "doorkit/door_files.h"
#include "support/door_fixture.h"

namespace tallypay::testing {
namespace {

const std::string kSquare = "\xfe ";

// The local screen's text after a run, rows joined.
std::string Shown(const DoorRun& run) {
  return ScreenText(run.screen);
}

struct FailureCase {
  const char* name;
  std::function<void(DoorFixture&)> setUp;
  std::vector<std::string> arguments;
  std::string message;
};

TEST(StartUp, FailuresShowTheirMessageAndEndWithCodeZero) {
  const std::vector<FailureCase> cases = {
      {"no parameter",
       [](DoorFixture&) {},
       {},
       "ERROR: Config file name not specified on command line!"},
      {"missing configuration file",
       [](DoorFixture&) {},
       {"Door.Cfg"},
       "ERROR: Unable to open file 'Door.Cfg'!"},
      {"line 5 not a number",
       [](DoorFixture& f) { f.dir.Write("door.cfg", "SF\r\n/x/\r\nBBS\r\nSysop\r\nfast\r\n"); },
       {"door.cfg"},
       "Error in configuration file 'door.cfg'!"},
      {"unknown BBS type",
       [](DoorFixture& f) { f.dir.Write("door.cfg", "xyz\r\n/x/\r\nBBS\r\nSysop\r\n0\r\n"); },
       {"door.cfg"},
       "Error in configuration--invalid BBS type 'XYZ'!"},
      {"IRQ out of range",
       [](DoorFixture& f) { f.StandardFiles(); },
       {"door.cfg", "16"},
       "ERROR: Invalid Nonstandard IRQ!"},
      {"negative IRQ",
       [](DoorFixture& f) { f.StandardFiles(); },
       {"door.cfg", "-1"},
       "ERROR: Invalid Nonstandard IRQ!"},
      {"remote call whose link cannot be opened",
       [](DoorFixture& f) {
         f.StandardFiles(SfDoorsFields{.baudRate = 2400, .comPort = 2});
         f.links.failure = "ERROR: Unable to open the caller's link /dev/ttyS1!";
       },
       {"door.cfg"},
       "ERROR: Unable to open the caller's link /dev/ttyS1!"},
  };
  for (const auto& c : cases) {
    // With no console and a stderr that is the caller's, the message is kept in ERROR.LOG.
    for (const bool reachesSysop : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (reachesSysop ? "" : ", nowhere to show it"));
      DoorFixture fixture;
      c.setUp(fixture);
      fixture.console.reportsReachSysop = reachesSysop;
      const DoorRun run = fixture.Run(c.arguments);
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_EQ(run.screen.RowText(1), kSquare + c.message) << Shown(run);
      EXPECT_EQ(fixture.console.beeps, 2);
      ASSERT_EQ(fixture.console.reports.size(), 1u);
      EXPECT_EQ(fixture.console.reports[0], "\u25a0 " + c.message);
      EXPECT_EQ(run.callerBytes, "");
      if (reachesSysop) {
        EXPECT_FALSE(fixture.dir.Has("ERROR.LOG"));
      } else {
        EXPECT_EQ(fixture.dir.Read("ERROR.LOG"), "10:00:00: " + c.message + "\r\n");
      }
    }
  }
}

TEST(StartUp, DropFileMessagesComeFromTheReader) {
  DoorFixture fixture;
  fixture.WriteDoorConfig("GAP");
  const DoorRun run = fixture.Run();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.screen.RowText(1),
            kSquare + "ERROR: " + UpperCase(fixture.dir.Path().string()) + "/DOOR.SYS not found!");
}

TEST(StartUp, IrqParameterIsKept) {
  const std::pair<const char*, int> cases[] = {{"7", 7}, {"abc", 0}, {" 12", 12}};
  for (const auto& [parameter, irq] : cases) {
    SCOPED_TRACE(parameter);
    DoorFixture fixture;
    fixture.StandardFiles();
    int seen = -1;
    fixture.RunKit([&](Door& door) { seen = door.Caller().nonstandardIrq; },
                   {"door.cfg", parameter});
    EXPECT_EQ(seen, irq);
  }
}

TEST(StartUp, LockedRateIsNoticedAndSetOnThePort) {
  DoorFixture fixture;
  fixture.WriteDoorConfig("SF", 19200);
  fixture.WriteSfDoors(SfDoorsFields{.baudRate = 2400, .comPort = 1});
  fixture.WriteChargeConfig();
  bool noticed = false;
  // The notice is on the screen until the door clears it for the status line.
  fixture.console.keyboard = true;
  fixture.RunKit(
      [&](Door& door) {
        door.ReadDoorConfig();
        noticed = door.Screen().Cells().RowText(1) == kSquare + "Serial port locked at: 19200";
        door.DoorInit();
      },
      {"door.cfg"}, false);
  EXPECT_TRUE(noticed);
  EXPECT_EQ(fixture.link.rate, 19200);
  EXPECT_EQ(fixture.link.dataBits, 8);
  EXPECT_EQ(fixture.link.parity, 0);
  EXPECT_EQ(fixture.link.stopBits, 1);
}

TEST(LocalLogon, AsksUntilANameIsTypedAndAppendsTheSeparator) {
  DoorFixture fixture;
  // Line 1 holds no valid code and line 2 no separator: a local logon needs neither.
  fixture.dir.Write("door.cfg",
                    "none\r\n" + fixture.dir.Path().string() + "\r\nBBS\r\nSam\r\n0\r\n");
  fixture.Sysop("\r").Sysop("ANNA\bA K\r");
  CallerInfo seen;
  const DoorRun run = fixture.RunKit([&](Door& door) { seen = door.Caller(); }, {"door.cfg", "/l"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(seen.userName, "ANNA K");
  EXPECT_EQ(seen.userFirstName, "ANNA");
  EXPECT_EQ(seen.timeLeft, 60);
  EXPECT_EQ(seen.baudRate, 0);
  EXPECT_EQ(seen.dropPath, fixture.dir.Path().string() + "/");
}

TEST(LocalLogon, WithoutAKeyboardEndsAtOnce) {
  DoorFixture fixture;
  fixture.console.keyboard = false;
  fixture.StandardFiles();
  const DoorRun run = fixture.Run({"door.cfg", "/L"});
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_EQ(fixture.console.reports.size(), 1u);
  EXPECT_NE(fixture.console.reports[0].find("keyboard"), std::string::npos);
  EXPECT_EQ(fixture.clock.Milliseconds(), 0u);
}

TEST(FirstName, IsTheNameUpToItsFirstBlank) {
  const std::pair<const char*, const char*> cases[] = {
      {"JOHN Q DOE", "JOHN"}, {"CHER", "CHER"}, {" LEADING", ""}};
  for (const auto& [name, first] : cases) {
    SCOPED_TRACE(name);
    DoorFixture fixture;
    fixture.StandardFiles(SfDoorsFields{.userName = name});
    std::string seen;
    fixture.RunKit([&](Door& door) { seen = door.Caller().userFirstName.Str(); });
    EXPECT_EQ(seen, first);
  }
}

TEST(OrderFiles, MissingTallypayDatIsLoggedAndShowsTheCallerNothing) {
  DoorFixture fixture;
  fixture.WriteDoorConfig();
  fixture.WriteSfDoors(SfDoorsFields{.baudRate = 9600, .comPort = 1});
  fixture.link.answerAnsi = true;
  const DoorRun run = fixture.Run();
  EXPECT_EQ(run.exitCode, 0);
  // The RIP probe waits 3 x 18 timer ticks for its answer (2.97 s); the ANSI answer, there at
  // once, is drained for 18 ticks more.
  EXPECT_EQ(fixture.dir.Read("ERROR.LOG"),
            "10:00:03: YOU NEED TO MAKE THE TALLYPAY.DAT FILE !!\r\n");
  EXPECT_EQ(run.callerBytes.find("TALLYPAY"), std::string::npos);
}

TEST(OrderFiles, MissingSfDoorsIsLoggedWithTheDropPath) {
  DoorFixture fixture;
  fixture.WriteDoorConfig("GAP");
  fixture.dir.Write("DOOR.SYS", "COM0:\r\n0\r\n");
  fixture.WriteChargeConfig();
  fixture.dir.Write("ERROR.LOG", "09:00:00: earlier\r\n");
  fixture.link.answerAnsi = true;
  const DoorRun run = fixture.Run();
  EXPECT_EQ(run.exitCode, 0);
  // The unanswered RIP probe (3 x 18 timer ticks, 2.97 s) and the ANSI probe's 18 ticks of
  // silence after its answer come first.
  EXPECT_EQ(fixture.dir.Read("ERROR.LOG"),
            "09:00:00: earlier\r\n10:00:03: " + fixture.dir.Path().string() +
                "/SFDOORS.DAT NOT FOUND!\r\n");
}

TEST(OrderFiles, AnUnwritableErrorLogEndsWithTheErrorNumber) {
  DoorFixture fixture;
  fixture.WriteDoorConfig();
  fixture.WriteSfDoors();
  fixture.files.MakeDirectory(fixture.dir.Path() / "ERROR.LOG");
  const DoorRun run = fixture.Run();
  EXPECT_EQ(run.exitCode, EISDIR);
  ASSERT_EQ(fixture.console.reports.size(), 1u);
}

// Something under a file's name that is no file the door can read: a device (/dev/zero behind a
// link), a FIFO, a directory, a file far past any such file's size, a failing read.
struct Unreadable {
  const char* name;
  std::function<void(FakeFiles&, const std::filesystem::path&)> make;
  int error;
};

std::vector<Unreadable> UnreadableFiles(std::size_t limit) {
  using Kind = FakeFiles::Kind;
  return {
      {"a device", [](FakeFiles& f, const auto& p) { f.MakeSpecial(p, Kind::device); }, EINVAL},
      {"a FIFO", [](FakeFiles& f, const auto& p) { f.MakeSpecial(p, Kind::fifo); }, EINVAL},
      {"a directory", [](FakeFiles& f, const auto& p) { f.MakeDirectory(p); }, EISDIR},
      {"past the limit",
       [limit](FakeFiles& f, const auto& p) { f.Write(p, std::string(limit + 1, '\n')); }, EFBIG},
      {"a failing read",
       [](FakeFiles& f, const auto& p) {
         f.Write(p, "x\r\n");
         f.FailOn(FakeFiles::Operation::read, p, EIO);
       },
       EIO},
  };
}

TEST(StartUp, AConfigurationThatCannotBeReadIsAConfigurationError) {
  for (const Unreadable& c : UnreadableFiles(kTextFileLimit)) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.StandardFiles();
    fixture.files.Remove(fixture.dir.Path() / "door.cfg");
    c.make(fixture.files, fixture.dir.Path() / "door.cfg");
    const DoorRun run = fixture.Run();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.screen.RowText(1), kSquare + "Error in configuration file 'door.cfg'!");
  }
}

// Found but unreadable, TALLYPAY.DAT and the order logic's SFDOORS.DAT end the door with the
// error number and the one-line report, as a read failing halfway would; nothing is logged.
TEST(OrderFiles, ATallypayDatOrSfDoorsThatCannotBeReadEndsWithTheErrorNumber) {
  struct File {
    const char* name;
    std::size_t limit;
  };
  for (const File& file :
       {File{"TALLYPAY.DAT", kChargeConfigLimit}, File{"SFDOORS.DAT", kTextFileLimit}}) {
    for (const Unreadable& c : UnreadableFiles(file.limit)) {
      SCOPED_TRACE(::testing::Message() << file.name << " is " << c.name);
      DoorFixture fixture;
      // DOOR.SYS for the kit, so that SFDOORS.DAT is read by the order logic alone.
      fixture.WriteDoorConfig("GAP");
      fixture.dir.Write("DOOR.SYS", "COM0:\r\n0\r\n");
      fixture.WriteSfDoors();
      fixture.WriteChargeConfig();
      fixture.files.Remove(fixture.dir.Path() / file.name);
      c.make(fixture.files, fixture.dir.Path() / file.name);
      const DoorRun run = fixture.Run();
      EXPECT_EQ(run.exitCode, c.error);
      ASSERT_EQ(fixture.console.reports.size(), 1u);
      EXPECT_NE(fixture.console.reports[0].find(file.name), std::string::npos)
          << fixture.console.reports[0];
      EXPECT_FALSE(fixture.dir.Has("ERROR.LOG"));
    }
  }
}

}  // namespace
}  // namespace tallypay::testing
