// Start-up: the door configuration and command line, the local logon, the start-up failures and
// the order logic's missing files.
#include <gtest/gtest.h>

#include <cerrno>

#include "doorkit/door_files.h"
#include "support/door_fixture.h"
#include "support/host_files.h"

namespace tallypay::testing {
namespace {

using namespace std::string_literals;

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
    // ERROR.LOG keeps the message whether or not a console or stderr showed it: under a host
    // nobody watches either.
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
      EXPECT_EQ(fixture.dir.Read("ERROR.LOG"), "10:00:00: " + c.message + "\r\n");
    }
  }
}

// The bytes of the text that are control bytes, other than the line end the log adds.
std::string ControlBytesIn(std::string_view text) {
  if (text.ends_with("\r\n")) text.remove_suffix(2);
  std::string found;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) found.push_back(c);
  }
  return found;
}

// Messages that quote outside bytes outlive the door on stderr or in ERROR.LOG: a control byte
// there is shown in its escaped form, never sent as it is.
TEST(StartUp, ControlBytesOfOutsideInputAreEscapedOnStderrAndInTheLog) {
  struct Case {
    const char* name;
    std::function<void(DoorFixture&)> setUp;
    std::vector<std::string> arguments;
    std::string escaped;  // what the report must hold
  };
  const std::vector<Case> cases = {
      {"a binary configuration",
       [](DoorFixture& f) {
         f.dir.Write("door.cfg",
                     "S\x1b[2J\x07\x00"
                     "F\x7f\r\n/x/\r\nBBS\r\nSysop\r\n0\r\n"s);
       },
       {"door.cfg"},
       "invalid BBS type 'S\\x1b[2J\\x07\\x00F\\x7f'!"},
      {"a configuration name from the command line",
       [](DoorFixture&) {},
       {"door\x1b]0;owned\x07.cfg"},
       "'door\\x1b]0;owned\\x07.cfg'"},
  };
  for (const Case& c : cases) {
    for (const bool reachesSysop : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (reachesSysop ? "" : ", nowhere to show it"));
      DoorFixture fixture;
      c.setUp(fixture);
      fixture.console.reportsReachSysop = reachesSysop;
      const DoorRun run = fixture.Run(c.arguments);
      EXPECT_EQ(run.exitCode, 0);
      ASSERT_EQ(fixture.console.reports.size(), 1u);
      const std::string& report = fixture.console.reports[0];
      EXPECT_NE(report.find(c.escaped), std::string::npos) << report;
      EXPECT_EQ(ControlBytesIn(report), "");
      if (!reachesSysop) {
        const std::string log = fixture.dir.Read("ERROR.LOG");
        EXPECT_NE(log.find(c.escaped), std::string::npos) << log;
        EXPECT_EQ(ControlBytesIn(log), "");
      }
    }
  }
}

// The report of a file the order logic cannot read names the file by the configured path.
TEST(OrderFiles, AnUnreadableFileUnderAPathWithControlBytesIsReportedEscaped) {
  DoorFixture fixture;
  const std::filesystem::path drop = fixture.dir.Path() / "drop\x1b[5m";
  fixture.dir.Write("door.cfg",
                    "GAP\r\n" + drop.string() + "/\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
  fixture.dir.Write("drop\x1b[5m/DOOR.SYS", "COM0:\r\n0\r\n");
  fixture.files.MakeDirectory(drop / "SFDOORS.DAT");
  fixture.WriteChargeConfig();
  const DoorRun run = fixture.Run();
  EXPECT_EQ(run.exitCode, EISDIR);
  ASSERT_EQ(fixture.console.reports.size(), 1u);
  const std::string& report = fixture.console.reports[0];
  EXPECT_NE(report.find("drop\\x1b[5m/SFDOORS.DAT"), std::string::npos) << report;
  EXPECT_EQ(ControlBytesIn(report), "");
}

TEST(StartUp, DropFileMessagesComeFromTheReader) {
  DoorFixture fixture;
  fixture.WriteDoorConfig("GAP");
  const DoorRun run = fixture.Run();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.screen.RowText(1),
            kSquare + "ERROR: " + fixture.dir.Path().string() + "/DOOR.SYS not found!");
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

// DOOR32.SYS says where the caller is: on the handle of a comm type 1 or 2, else (comm type 0 or
// no handle) on the standard streams, as a remote call.
TEST(StartUp, Door32TellsTheLinkWhereTheCallerIs) {
  const struct {
    const char* name;
    Door32Fields fields;
    bool onHandle;
    bool standardStreams;
  } cases[] = {
      {"Synchronet socket mode", {.commType = 2, .handle = 7}, true, false},
      {"Synchronet Standard I/O", {.commType = 0, .handle = -1}, false, true},
      {"ENiGMA socket: no handle", {.commType = 2, .handle = -1}, false, true},
      {"WWIV: comm type 0 with its socket", {.commType = 0, .handle = 5}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.WriteDoorConfig("door32");
    fixture.dir.Write("DOOR32.SYS", Door32Sys(c.fields));
    bool remote = false;
    fixture.RunKit([&](Door& door) { remote = door.Caller().Remote(); });
    EXPECT_EQ(fixture.links.opens, 1);
    EXPECT_EQ(fixture.links.lastRequest.onHandle, c.onHandle);
    EXPECT_EQ(fixture.links.lastRequest.standardStreams, c.standardStreams);
    EXPECT_EQ(fixture.links.lastRequest.handle, c.fields.handle);
    EXPECT_TRUE(remote);
  }
}

// "$NAME" as the drop-file directory: one configuration for every node, each node's directory in
// the host's environment, used as it stands.
TEST(StartUp, TheDropFileDirectoryMayComeFromTheEnvironment) {
  const std::string node = "/door/node 2/";
  const struct {
    const char* name;
    std::optional<std::string> value;
    std::string message;  // empty: the door starts
  } cases[] = {
      {"set, with a blank", node, ""},
      {"unset", std::nullopt, "ERROR: The drop-file directory $SBBSNODE is not set!"},
      {"empty", "", "ERROR: The drop-file directory $SBBSNODE is not set!"},
      {"naming a directory without the drop file", "/door/node 3/",
       "ERROR: /door/node 3/DOOR32.SYS not found!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.dir.Write("door.cfg", "DOOR32\r\n$SBBSNODE\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
    fixture.files.Write(node + "DOOR32.SYS", Door32Sys({.commType = 0}));
    if (c.value) fixture.environment["SBBSNODE"] = *c.value;
    std::string dropPath;
    const DoorRun run =
        fixture.RunKit([&](Door& door) { dropPath = door.Caller().dropPath.Str(); });
    if (c.message.empty()) {
      EXPECT_EQ(dropPath, node);
    } else {
      EXPECT_EQ(run.screen.RowText(1), kSquare + c.message);
    }
  }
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
  // The terminal's answer is there at once, and read to its end without a wait.
  EXPECT_EQ(fixture.dir.Read("ERROR.LOG"),
            "10:00:00: YOU NEED TO MAKE THE TALLYPAY.DAT FILE !!\r\n");
  EXPECT_EQ(run.callerBytes.find("TALLYPAY"), std::string::npos);
}

// Found at start-up, not after the caller has typed a whole card.
TEST(OrderFiles, NoOrderFileNamedIsLoggedAndShowsTheCallerNothing) {
  for (const char* name : {"", "   "}) {
    SCOPED_TRACE(::testing::Message() << "line 12 '" << name << "'");
    DoorFixture fixture;
    fixture.WriteDoorConfig();
    fixture.WriteSfDoors(SfDoorsFields{.baudRate = 9600, .comPort = 1});
    fixture.dir.Write("TALLYPAY.DAT", ChargeConfigText(SampleItems(), "BYPASS", name));
    fixture.link.answerAnsi = true;
    const std::string sfDoors = fixture.dir.Read("SFDOORS.DAT");
    fixture.Caller("ay1xv4111111111111111\r", 10);
    const DoorRun run = fixture.Run();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(fixture.dir.Read("ERROR.LOG"),
              "10:00:00: NO ORDER FILE NAMED ON LINE 12 OF TALLYPAY.DAT !!\r\n");
    EXPECT_EQ(run.callerBytes.find("Commands ["), std::string::npos) << run.callerBytes;
    EXPECT_EQ(fixture.dir.Read("SFDOORS.DAT"), sfDoors);
  }
}

// Where the sysop names the sfdoors channel, SFDOORS.DAT cannot be done without.
TEST(OrderFiles, MissingSfDoorsIsLoggedWithTheDropPath) {
  DoorFixture fixture;
  fixture.WriteDoorConfig("GAP");
  fixture.dir.Write("DOOR.SYS", "COM0:\r\n0\r\n");
  fixture.environment["TALLYPAY_ACCOUNT"] = "sfdoors";
  fixture.WriteChargeConfig();
  fixture.dir.Write("ERROR.LOG", "09:00:00: earlier\r\n");
  fixture.link.answerAnsi = true;
  const DoorRun run = fixture.Run();
  EXPECT_EQ(run.exitCode, 0);
  // The terminal's answer, there at once, takes no time.
  EXPECT_EQ(fixture.dir.Read("ERROR.LOG"),
            "09:00:00: earlier\r\n10:00:00: " + fixture.dir.Path().string() +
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
      // DOOR.SYS (of the same caller) for the kit, so that SFDOORS.DAT is read by the order
      // logic alone.
      fixture.WriteDoorConfig("GAP");
      fixture.dir.Write("DOOR.SYS", "COM0:\r\n0\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nJOHN Q DOE\r\n");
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
