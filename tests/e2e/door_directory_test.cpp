// The real binary started where a host starts it rather than in the door's directory (WWIV,
// Magicka and Mystic start a door in their own): ERROR.LOG says where TALLYPAY.DAT is, --door-dir
// runs the door there, --drop-dir finds the node's drop file whatever line 2 says; and the usage
// errors of the command line.
#include <gtest/gtest.h>

#include <string>

#include "support/door_fixture.h"
#include "support/host_files.h"
#include "support/program_run.h"
#include "support/pty_harness.h"

namespace tallypay::testing {
namespace {

// A door directory whose configuration names no usable drop-file directory: the node's drop
// file, in the host's directory, is given on the command line.
void WriteDoor(TempDir& doorDirectory) {
  doorDirectory.Write("door.cfg", "DOOR32\r\n/nowhere\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
  doorDirectory.Write("TALLYPAY.DAT", ChargeConfigText(SampleItems()));
}

TEST(DoorDirectory, StartedElsewhereTheLogNamesBothDirectoriesAndDoorDirRunsIt) {
  TempDir host;
  host.Write("temp/1/door32.sys", Door32Sys({.commType = 0, .handle = -1}));
  const std::string drop = (host.Path() / "temp" / "1").string();

  {
    DoorProcess door(TALLYPAY_BINARY);
    WriteDoor(door.Dir());
    door.SetWorkingDirectory(host.Path());
    Peer& caller = door.UseStdioSocketLink();
    caller.AnswerAsTerminal(VtermScreen::Charset::cp437);
    door.Start({"--drop-dir", drop, (door.Dir().Path() / "door.cfg").string()});
    EXPECT_TRUE(caller.WaitForClose()) << caller.Received();
    const auto status = door.WaitExit();
    ASSERT_TRUE(status) << caller.Received();
    EXPECT_TRUE(status->Exited(0)) << door.Stderr();
    const std::string log = host.Read("ERROR.LOG");
    EXPECT_NE(log.find(": YOU NEED TO MAKE THE TALLYPAY.DAT FILE !! TALLYPAY.DAT is not in " +
                       host.Path().string() + " but beside door.cfg in " +
                       door.Dir().Path().string() + ": start the door there"),
              std::string::npos)
        << log;
    EXPECT_FALSE(door.Dir().Has("ERROR.LOG"));
  }
  {
    DoorProcess door(TALLYPAY_BINARY);
    WriteDoor(door.Dir());
    TempDir elsewhere;
    door.SetWorkingDirectory(elsewhere.Path());
    Peer& caller = door.UseStdioSocketLink();
    caller.AnswerAsTerminal(VtermScreen::Charset::cp437);
    door.Start({"--door-dir", door.Dir().Path().string(), "--drop-dir", drop, "door.cfg"});
    ASSERT_TRUE(caller.WaitFor("Commands [")) << caller.Received() << door.Stderr();
    ASSERT_TRUE(caller.Send("Q"));
    const auto status = door.WaitExit();
    ASSERT_TRUE(status) << caller.Received();
    EXPECT_TRUE(status->Exited(1)) << door.Stderr();
    EXPECT_FALSE(elsewhere.Has("ERROR.LOG"));
    EXPECT_FALSE(door.Dir().Has("ERROR.LOG")) << door.Dir().Read("ERROR.LOG");
  }
}

TEST(DoorDirectory, CheckRunFromElsewhereSaysWhereTheDoorBelongs) {
  TempDir doorDirectory;
  WriteDoor(doorDirectory);
  TempDir host;
  const ProgramRun beside = RunProgram(
      TALLYPAY_BINARY, {"--check", (doorDirectory.Path() / "door.cfg").string()}, host.Path());
  EXPECT_EQ(beside.code, 1) << beside.out << beside.err;
  EXPECT_NE(beside.out.find("TALLYPAY.DAT: error: missing: the door logs YOU NEED TO MAKE THE "
                            "TALLYPAY.DAT FILE !! and ends; TALLYPAY.DAT is not in " +
                            host.Path().string() + " but beside door.cfg in " +
                            doorDirectory.Path().string()),
            std::string::npos)
      << beside.out;
  const ProgramRun there =
      RunProgram(TALLYPAY_BINARY,
                 {"--check", "--door-dir", doorDirectory.Path().string(), "door.cfg"}, host.Path());
  EXPECT_EQ(there.out.find("TALLYPAY.DAT: error"), std::string::npos) << there.out;
}

// Synchronet's own variables reach --check, so that $SBBSNODE on line 2 is that node's directory.
TEST(DoorDirectory, CheckSeesTheHostsVariables) {
  TempDir doorDirectory;
  WriteDoor(doorDirectory);
  doorDirectory.Write("door.cfg", "DOOR32\r\n$SBBSNODE\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
  const std::string node = (doorDirectory.Path() / "node4").string() + "/";
  const ProgramRun run = RunProgram(TALLYPAY_BINARY, {"--check", "door.cfg"}, doorDirectory.Path(),
                                    {"SBBSNODE=" + node});
  EXPECT_NE(run.out.find(node + "DOOR32.SYS: warning: not there now"), std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("is not set here"), std::string::npos) << run.out;
}

TEST(CommandLineOnDisk, UsageErrorsExitTwoAndHelpNamesTheOptions) {
  const TempDir dir;
  const struct {
    std::vector<std::string> arguments;
    const char* said;
  } errors[] = {
      {{}, "tallypay: no configuration file\nusage: tallypay"},
      {{"--bogus"}, "tallypay: unknown option --bogus\n"},
      {{"--door-dir", (dir.Path() / "missing").string(), "door.cfg"}, "No such file or directory"},
  };
  for (const auto& c : errors) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ProgramRun run = RunProgram(TALLYPAY_BINARY, c.arguments, dir.Path());
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  const ProgramRun help = RunProgram(TALLYPAY_BINARY, {"--help"}, dir.Path());
  EXPECT_EQ(help.code, 0);
  for (const char* option : {"--version", "--door-dir DIR", "--drop-dir DIR", "--check"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace tallypay::testing
