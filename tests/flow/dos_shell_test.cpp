// The sysop's shell: what the caller and the sysop see while it runs, the caller's typing kept
// for afterwards, a failed return, and the caller's bytes never becoming the sysop's keys.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/io_failure.h"
#include "support/door_fixture.h"

namespace tallypay::testing {
namespace {

const SfDoorsFields kAnsiCaller{.baudRate = 9600, .comPort = 1, .ansi = true};

TEST(DosShell, TheCallerIsToldAndWhatTheyTypeMeanwhileIsKept) {
  DoorFixture fixture;
  fixture.StandardFiles(kAnsiCaller);
  fixture.SysopKey(scan::kAltD);
  std::string sentBefore;
  CellBuffer shownDuring;
  int suspendedDuring = 0;
  int resumedDuring = 0;
  fixture.shell.during = [&] {
    sentBefore = fixture.link.output;
    shownDuring = fixture.console.presented;
    suspendedDuring = fixture.console.suspends;
    resumedDuring = fixture.console.resumes;
    fixture.link.incoming += "ok";  // typed while the shell runs
  };
  std::string got;
  fixture.RunKit([&](Door& door) {
    door.DoorWrite("Pick: ");
    got.push_back(static_cast<char>(door.DoorGetKey()));
    got.push_back(static_cast<char>(door.DoorGetKey()));
  });

  EXPECT_EQ(fixture.shell.runs, 1);
  EXPECT_NE(sentBefore.find("Your sysop has dropped to DOS....."), std::string::npos);
  EXPECT_EQ(sentBefore.find("Type EXIT"), std::string::npos);
  EXPECT_EQ(shownDuring.RowText(1), "Type EXIT to return to the door.....");
  for (int row = 2; row <= 23; ++row) EXPECT_EQ(shownDuring.RowText(row), "") << "row " << row;
  EXPECT_EQ(fixture.console.suspendNotice, "Type EXIT to return to the door.....");
  EXPECT_EQ(suspendedDuring, 1);
  EXPECT_EQ(resumedDuring, 0);
  EXPECT_EQ(fixture.console.resumes, 1);
  EXPECT_EQ(got, "ok");
}

TEST(DosShell, ADirectoryThatCannotBeEnteredAgainEndsTheDoorWithItsError) {
  DoorFixture fixture;
  fixture.StandardFiles();
  fixture.SysopKey(scan::kAltD);
  fixture.shell.during = [] { throw IoFailure{ENOENT, "cannot return to the directory /gone"}; };
  const DoorRun run = fixture.RunKit([](Door& door) {
    (void)door.DoorGetKey();
    ADD_FAILURE() << "the door went on";
  });
  EXPECT_EQ(run.exitCode, ENOENT);
  EXPECT_EQ(fixture.console.resumes, 1);  // the sysop's terminal is taken back for the report
  EXPECT_NE(ScreenText(run.screen).find("/gone"), std::string::npos);
}

TEST(SysopKeys, TheCallersFunctionKeySequencesAreNoSysopKeys) {
  // A terminal's sequence, a Meta key (ESC and a letter) and a PC key code (NUL and a scan code)
  // are each dropped whole: none reaches the door, least of all as a sysop key.
  struct Case {
    const char* name;
    std::string bytes;
    std::string keys;
  };
  const Case cases[] = {
      {"F10 as a terminal sends it", "\x1b[21~", ""},
      {"Alt+D as a terminal sends it",
       "\x1b"
       "d",
       ""},
      {"F10 as a PC keyboard code", std::string("\0\x44", 2), ""},
      {"Alt+D as a PC keyboard code", std::string("\0\x20", 2), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.StandardFiles(kAnsiCaller);
    fixture.Caller(c.bytes + "!");
    std::string got;
    fixture.RunKit([&](Door& door) {
      for (char key = 0; (key = static_cast<char>(door.DoorGetKey())) != '!';) got.push_back(key);
    });
    EXPECT_EQ(got, c.keys);
    EXPECT_EQ(fixture.shell.runs, 0);
    EXPECT_EQ(fixture.console.suspends, 0);
    EXPECT_EQ(fixture.link.output.find(" Chat Mode "), std::string::npos);
  }
}

}  // namespace
}  // namespace tallypay::testing
