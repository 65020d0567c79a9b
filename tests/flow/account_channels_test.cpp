// How a purchase reaches the host on every host: the user number without SFDOORS.DAT, an
// SFDOORS.DAT left from another caller's run, the account command and its environment, and a
// level that is never lowered.
#include <gtest/gtest.h>

#include "support/door_fixture.h"
#include "support/purchase_scripts.h"

namespace tallypay::testing {
namespace {

// DOOR.SYS of a remote call on COM1 for JOHN Q DOE, user number 17 in line 26.
std::string DoorSys(int securityLevel = 10) {
  std::vector<std::string> lines(52);
  lines[0] = "COM1:";
  lines[1] = "9600";
  lines[3] = "1";
  lines[9] = "JOHN Q DOE";
  lines[14] = std::to_string(securityLevel);
  lines[18] = "45";
  lines[19] = "GR";
  lines[25] = "17";
  return JoinCrLf(lines);
}

struct NumberCase {
  const char* name;
  const char* type;
  const char* file;
  std::string bytes;
  const char* userNumber;
};

TEST(AccountUpdate, TheUserNumberWithoutSfDoors) {
  const NumberCase cases[] = {
      {"DOOR.SYS line 26", "GAP", "DOOR.SYS", DoorSys(), "17"},
      {"DOOR32.SYS line 5", "DOOR32", "door32.sys",
       "2\r\n5\r\n38400\r\nMagicka 0.15\r\n8\r\nJOHN Q DOE\r\nJOHNNY\r\n10\r\n30\r\n1\r\n1\r\n",
       "8"},
      {"DORINFO1.DEF has none", "RBBS", "DORINFO1.DEF",
       "BBS\r\nSAM\r\nSYSOP\r\nCOM1\r\n9600 BAUD,N,8,1\r\n0\r\nJOHN\r\nQ "
       "DOE\r\nRALEIGH\r\n1\r\n10\r\n"
       "45\r\n",
       "0"},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.WriteDoorConfig(c.type);
    fixture.dir.Write(c.file, c.bytes);
    fixture.WriteChargeConfig();
    QueueKeys(fixture, CardUpToReview());
    const DoorRun run = fixture.Run();
    EXPECT_EQ(ReviewUserNumber(run), c.userNumber) << ScreenText(run.screenAtEnd);
    EXPECT_FALSE(fixture.dir.Has("SFDOORS.DAT"));
    EXPECT_FALSE(fixture.dir.Has("ERROR.LOG")) << fixture.dir.Read("ERROR.LOG");
  }
}

TEST(AccountUpdate, AnSfDoorsOfAnotherCallerIsNotUsed) {
  const struct {
    const char* name;
    const char* line2;
    bool used;
  } cases[] = {
      {"another caller's", "JANE ROE", false},
      {"this caller's, in other letters and with blanks after", "john q doe  ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.WriteDoorConfig("GAP");
    fixture.dir.Write("DOOR.SYS", DoorSys());
    fixture.WriteSfDoors(SfDoorsFields{.userName = c.line2, .userNumber = "99"});
    const std::string sfDoors = fixture.dir.Read("SFDOORS.DAT");
    fixture.WriteChargeConfig();
    QueueKeys(fixture, CardUpToReview());
    QueueKeys(fixture, kSaveAndDecline);
    const DoorRun run = fixture.Run();
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(fixture.dir.Has("ORDERS.TXT"));
    if (c.used) {
      EXPECT_NE(fixture.dir.Read("SFDOORS.DAT"), sfDoors);
      EXPECT_FALSE(fixture.dir.Has("ERROR.LOG"));
    } else {
      // Never rewritten, one line saying why.
      EXPECT_EQ(fixture.dir.Read("SFDOORS.DAT"), sfDoors);
      EXPECT_EQ(fixture.dir.Read("ERROR.LOG"),
                "10:00:03: " + fixture.dir.Path().string() +
                    "/SFDOORS.DAT NOT USED: LINE 2 NAMES ANOTHER CALLER THAN JOHN Q DOE!\r\n");
    }
  }
}

TEST(AccountUpdate, TheUserNumberOfAnSfDoorsNotUsedIsTheDropFiles) {
  DoorFixture fixture;
  fixture.WriteDoorConfig("GAP");
  fixture.dir.Write("DOOR.SYS", DoorSys());
  fixture.WriteSfDoors(SfDoorsFields{.userName = "JANE ROE", .userNumber = "99"});
  fixture.WriteChargeConfig();
  QueueKeys(fixture, CardUpToReview());
  EXPECT_EQ(ReviewUserNumber(fixture.Run()), "17");
}

// Item C: level 100, 60 minutes, $25.00.
TEST(AccountCommand, RunsAfterTheOrderLineWithThePurchaseInItsEnvironment) {
  DoorFixture fixture;
  fixture.WriteDoorConfig("GAP");
  fixture.dir.Write("DOOR.SYS", DoorSys());
  fixture.WriteChargeConfig();
  fixture.options.account = "command:bin/upgrade";
  bool orderOnDisk = false;
  fixture.commands.during = [&] { orderOnDisk = fixture.dir.Has("ORDERS.TXT"); };
  QueueKeys(fixture, CardUpToReview());
  QueueKeys(fixture, kSaveAndDecline);
  const DoorRun run = fixture.Run();
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_EQ(fixture.commands.calls.size(), 1u);
  const FakeCommandRunner::Call& call = fixture.commands.calls[0];
  EXPECT_TRUE(orderOnDisk);
  EXPECT_EQ(call.program, fixture.dir.Path() / "bin/upgrade");
  EXPECT_EQ(call.limit, std::chrono::seconds(30));
  const EnvironmentVariables expected = {
      {"TALLYPAY_USER_NUMBER", "17"},
      {"TALLYPAY_USER_NAME", "JOHN Q DOE"},
      {"TALLYPAY_NODE", "1"},
      {"TALLYPAY_ITEM", "C"},
      {"TALLYPAY_DESCRIPTION", "Gold Membership, One Year"},
      {"TALLYPAY_PRICE", "25.00"},
      {"TALLYPAY_LEVEL", "100"},
      {"TALLYPAY_MINUTES", "60"},
  };
  EXPECT_EQ(call.variables, expected);
  // Nothing else was written for the host.
  EXPECT_FALSE(fixture.dir.Has("SFDOORS.DAT"));
  EXPECT_FALSE(fixture.dir.Has("MODUSER.DAT"));
  EXPECT_FALSE(fixture.dir.Has("ERROR.LOG"));
}

TEST(AccountCommand, AFailureIsOneLoggedLineAndTheOrderAndOtherChannelsStand) {
  const struct {
    CommandOutcome outcome;
    const char* reported;
  } cases[] = {
      {{CommandOutcome::Kind::exited, 3}, "exit status 3"},
      {{CommandOutcome::Kind::signalled, 9}, "ended by signal 9"},
      {{CommandOutcome::Kind::timedOut, 0}, "still running after 30 s, ended"},
      {{CommandOutcome::Kind::notStarted, ENOENT}, "not started: No such file or directory"},
      {{CommandOutcome::Kind::notStarted, EACCES}, "not started: Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reported);
    DoorFixture fixture;
    fixture.WriteDoorConfig("GAP");
    fixture.dir.Write("DOOR.SYS", DoorSys());
    fixture.WriteChargeConfig();
    fixture.options.account = "command:/srv/bbs/upgrade,moduser";
    fixture.commands.outcome = c.outcome;
    QueueKeys(fixture, CardUpToReview());
    QueueKeys(fixture, kSaveAndDecline);
    const DoorRun run = fixture.Run();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(fixture.dir.Has("ORDERS.TXT"));
    EXPECT_TRUE(fixture.dir.Has("CHARGE.LOG"));
    EXPECT_EQ(fixture.dir.Read("MODUSER.DAT"), "\r\n100\r\n\r\n\r\n\r\n\r\n\r\n\r\n60\r\n");
    const std::string log = fixture.dir.Read("ERROR.LOG");
    EXPECT_EQ(log.substr(log.find(": ") + 2),
              "ACCOUNT COMMAND /srv/bbs/upgrade FAILED: " + std::string(c.reported) + "\r\n");
  }
}

// The sysop, level 100, buys item A (level 20, 30 minutes): the minutes, never a demotion.
TEST(AccountUpdate, ABoughtLevelBelowThePresentOneIsNotApplied) {
  DoorFixture fixture;
  fixture.StandardFiles(SfDoorsFields{.baudRate = 9600, .comPort = 1, .securityLevel = 100});
  fixture.options.account = "sfdoors,moduser,command:/srv/bbs/upgrade";
  const std::string keys = PurchaseScripts()[0].keys;
  QueueKeys(fixture, "a" + keys.substr(1));
  const DoorRun run = fixture.Run();
  EXPECT_EQ(run.exitCode, 0);
  std::vector<std::string> sfDoors =
      SfDoorsLines(SfDoorsFields{.baudRate = 9600, .comPort = 1, .securityLevel = 100});
  sfDoors[15] = "30  ";  // the item's text as it stands
  EXPECT_EQ(fixture.dir.Read("SFDOORS.DAT"), JoinCrLf(sfDoors));
  EXPECT_EQ(fixture.dir.Read("MODUSER.DAT"), "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n30\r\n");
  ASSERT_EQ(fixture.commands.calls.size(), 1u);
  const EnvironmentVariables& variables = fixture.commands.calls[0].variables;
  EXPECT_EQ(variables[6], (std::pair<std::string, std::string>{"TALLYPAY_LEVEL", ""}));
  EXPECT_EQ(variables[7], (std::pair<std::string, std::string>{"TALLYPAY_MINUTES", "30"}));
}

}  // namespace
}  // namespace tallypay::testing
