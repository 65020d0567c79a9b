// How a purchase reaches the host under each drop file and account channel: SFDOORS.DAT only where
// it belongs to this call, MODUSER.DAT, the DOOR.SYS read-back, a command of the sysop's; the
// caller's user number from the drop file; a level never lowered.
#include <gtest/gtest.h>

#include "doorkit/host_text.h"
#include "support/door_fixture.h"
#include "support/host_files.h"

namespace tallypay::testing {
namespace {

const std::string kAddressKeys = "12 Main St.\rYfayetteville\rYncY28311\rYusa\rY9105550147Y";
// Item C (level 100, 60 minutes) by Visa, up to the review screen; then saved, the note declined.
const std::string kToReview = "cy1xv4111111111111111\rY1229Yann lee\rY" + kAddressKeys;
const std::string kVisaPurchase = kToReview + "s\rn";

DoorRun Purchase(DoorFixture& fixture, std::string_view keys = kVisaPurchase) {
  fixture.link.answerAnsi = true;
  fixture.Caller(keys, 10);
  return fixture.Run();
}

// A door under DOOR.SYS (type GAP) as Synchronet writes it, with no SFDOORS.DAT.
void UnderDoorSys(DoorFixture& fixture, const DoorSysFields& fields = {}) {
  fixture.WriteDoorConfig("GAP");
  fixture.dir.Write("DOOR.SYS", SynchronetDoorSys(fields));
  fixture.WriteChargeConfig();
}

TEST(AccountChannels, WithoutSfDoorsTheDoorRunsAndTakesTheUserNumberFromTheDropFile) {
  const struct {
    const char* name;
    const char* type;
    const char* file;
    std::string bytes;
    const char* userNumber;
  } cases[] = {
      {"DOOR.SYS line 26", "GAP", "DOOR.SYS", SynchronetDoorSys(), "4077"},
      {"DOOR32.SYS line 5", "DOOR32", "door32.sys", Door32Sys({.commType = 0}), "5"},
      {"DORINFO1.DEF has none", "RBBS", "DORINFO1.DEF",
       "BBS\r\nSAM\r\nSYSOP\r\nCOM1\r\n9600 BAUD,N,8,1\r\n0\r\nJOHN\r\nQ "
       "DOE\r\nRALEIGH\r\n1\r\n20\r\n45\r\n",
       "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.WriteDoorConfig(c.type);
    fixture.dir.Write(c.file, c.bytes);
    fixture.WriteChargeConfig();
    const DoorRun review = Purchase(fixture, kToReview);
    EXPECT_EQ(review.screenAtEnd.RowText(7),
              std::string("[ ]  USER NUMBER             :") + c.userNumber)
        << ScreenText(review.screenAtEnd);

    DoorFixture bought;
    bought.WriteDoorConfig(c.type);
    bought.dir.Write(c.file, c.bytes);
    bought.WriteChargeConfig();
    const DoorRun run = Purchase(bought);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(bought.dir.Has("ORDERS.TXT"));
    EXPECT_FALSE(bought.dir.Has("SFDOORS.DAT"));
    EXPECT_FALSE(bought.dir.Has("ERROR.LOG")) << bought.dir.Read("ERROR.LOG");
    EXPECT_EQ(bought.dir.Read(c.file), c.bytes);
  }
}

TEST(AccountChannels, ACommandIsToldThePurchaseInItsEnvironmentOnly) {
  DoorFixture fixture;
  UnderDoorSys(fixture);
  fixture.environment["TALLYPAY_ACCOUNT"] = "command:bin/upgrade";
  bool orderOnDisk = false;
  fixture.commands.during = [&] { orderOnDisk = fixture.dir.Has("ORDERS.TXT"); };
  const DoorRun run = Purchase(fixture);
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_EQ(fixture.commands.calls.size(), 1u);
  const FakeCommandRunner::Call& call = fixture.commands.calls[0];
  EXPECT_TRUE(orderOnDisk);
  EXPECT_EQ(call.program, fixture.dir.Path() / "bin/upgrade");
  EXPECT_EQ(call.limit, std::chrono::seconds(30));
  const CommandVariables expected = {
      {"TALLYPAY_USER_NUMBER", "4077"},
      {"TALLYPAY_USER_NAME", "JOHN Q DOE"},
      {"TALLYPAY_USER_ALIAS", "JOHNNY"},
      {"TALLYPAY_NODE", "1"},
      {"TALLYPAY_ITEM", "C"},
      {"TALLYPAY_DESCRIPTION", "Gold Membership, One Year"},
      {"TALLYPAY_PRICE", "25.00"},
      {"TALLYPAY_LEVEL", "100"},
      {"TALLYPAY_MINUTES", "60"},
      {"TALLYPAY_ORDER_ID", "9ABCD-EFGHJ"},
  };
  EXPECT_EQ(call.variables, expected);
  EXPECT_FALSE(fixture.dir.Has("ERROR.LOG"));
  EXPECT_FALSE(fixture.dir.Has("SFDOORS.DAT"));
}

TEST(AccountChannels, AFailingCommandIsOneLogLineAndTheOrderAndOtherChannelsStand) {
  const struct {
    const char* name;
    CommandOutcome outcome;
    const char* logged;
  } cases[] = {
      {"exit code", {CommandOutcome::Kind::exited, 3, 0}, "ended with exit code 3"},
      {"killed", {CommandOutcome::Kind::signalled, 9, 0}, "was ended by signal 9"},
      {"hanging", {CommandOutcome::Kind::timedOut, 0, 0}, "did not finish within 30 seconds"},
      {"missing", {CommandOutcome::Kind::notStarted, 0, ENOENT}, "could not be started"},
      {"stopped by a hang-up",
       {CommandOutcome::Kind::interrupted, 0, 0},
       "was stopped: the door was told to end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.StandardFiles();
    fixture.environment["TALLYPAY_ACCOUNT"] = "command:/srv/bbs/upgrade,sfdoors,moduser";
    fixture.commands.outcome = c.outcome;
    const DoorRun run = Purchase(fixture);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(fixture.dir.Has("ORDERS.TXT"));
    EXPECT_TRUE(fixture.dir.Has("CHARGE.LOG"));
    EXPECT_EQ(SplitHostLines(fixture.dir.Read("SFDOORS.DAT"))[10], "100");
    EXPECT_EQ(SplitHostLines(fixture.dir.Read("MODUSER.DAT"))[1], "100");
    const std::vector<std::string> log = SplitHostLines(fixture.dir.Read("ERROR.LOG"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("/srv/bbs/upgrade " + std::string(c.logged)), std::string::npos)
        << log[0];
  }
}

TEST(AccountChannels, AnUnknownChannelEndsTheDoorBeforeTheMenu) {
  DoorFixture fixture;
  fixture.StandardFiles();
  fixture.environment["TALLYPAY_ACCOUNT"] = "sfdoors,userdb";
  const DoorRun run = Purchase(fixture);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.callerBytes.find("Commands"), std::string::npos);
  EXPECT_NE(fixture.dir.Read("ERROR.LOG").find("unknown account channel 'userdb'"),
            std::string::npos);
}

TEST(AccountChannels, APurchaseNeverLowersTheLevel) {
  DoorFixture fixture;
  fixture.StandardFiles({.securityLevel = 150});
  fixture.environment["TALLYPAY_ACCOUNT"] = "sfdoors,moduser,command:upgrade";
  const DoorRun run = Purchase(fixture);
  EXPECT_EQ(run.exitCode, 0);
  const std::vector<std::string> sfDoors = SplitHostLines(fixture.dir.Read("SFDOORS.DAT"));
  EXPECT_EQ(sfDoors[10], "150");
  EXPECT_EQ(sfDoors[15], "60  ");
  EXPECT_EQ(fixture.dir.Read("MODUSER.DAT"), "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n60\r\n");
  ASSERT_EQ(fixture.commands.calls.size(), 1u);
  EXPECT_EQ(fixture.commands.calls[0].variables[6],
            (std::pair<std::string, std::string>{"TALLYPAY_LEVEL", ""}));
}

// Synchronet reads DOOR.SYS back after a door of its DOOR.SYS type: line 15 the level, line 42
// the minute bank.
TEST(AccountChannels, DoorSysIsWrittenBackByteForByte) {
  for (const std::string lineEnd : {"\n", "\r\n"}) {
    SCOPED_TRACE(lineEnd == "\n" ? "LF" : "CR LF");
    DoorFixture fixture;
    const DoorSysFields before{.minuteBank = "25", .lineEnd = lineEnd};
    UnderDoorSys(fixture, before);
    fixture.environment["TALLYPAY_ACCOUNT"] = "doorsys";
    const DoorRun run = Purchase(fixture);
    EXPECT_EQ(run.exitCode, 0);
    DoorSysFields after = before;
    after.securityLevel = 100;
    after.minuteBank = "85";
    EXPECT_EQ(fixture.dir.Read("DOOR.SYS"), SynchronetDoorSys(after));
    EXPECT_FALSE(fixture.dir.Has("ERROR.LOG"));
  }
}

TEST(AccountChannels, DoorSysWithoutItsMinuteBankGetsTheLevelAndALogLine) {
  DoorFixture fixture;
  UnderDoorSys(fixture, {.lines = 31});
  fixture.environment["TALLYPAY_ACCOUNT"] = "doorsys";
  const DoorRun run = Purchase(fixture);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(fixture.dir.Read("DOOR.SYS"), SynchronetDoorSys({.securityLevel = 100, .lines = 31}));
  EXPECT_NE(fixture.dir.Read("ERROR.LOG").find("DOOR.SYS HAS NO LINE 42"), std::string::npos);
}

TEST(AccountChannels, DoorSysThatCannotTakeTheUpgradeEndsTheDoorAtStartUp) {
  const struct {
    const char* name;
    const char* type;
    std::string doorSys;
    const char* logged;
  } cases[] = {
      {"another type code", "SF", SynchronetDoorSys(), "doorsys needs DOOR.SYS"},
      {"too few lines", "GAP", SynchronetDoorSys({.lines = 12}), "TOO FEW LINES"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.StandardFiles();
    fixture.WriteDoorConfig(c.type);
    fixture.dir.Write("DOOR.SYS", c.doorSys);
    fixture.environment["TALLYPAY_ACCOUNT"] = "doorsys";
    const DoorRun run = Purchase(fixture);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.callerBytes.find("Commands"), std::string::npos);
    EXPECT_NE(fixture.dir.Read("ERROR.LOG").find(c.logged), std::string::npos)
        << fixture.dir.Read("ERROR.LOG");
    EXPECT_EQ(fixture.dir.Read("DOOR.SYS"), c.doorSys);
  }
}

// In a local logon no drop file gives the caller's level, but SFDOORS.DAT does: the sysop at level
// 100 buying item A (level 20, 30 minutes) keeps 100 there.
TEST(AccountChannels, ALocalLogonNeverLowersTheLevelSfDoorsGives) {
  DoorFixture fixture;
  fixture.StandardFiles(SfDoorsFields{.securityLevel = 100});
  fixture.Sysop("SAM SYSOP\r").Sysop("a" + kVisaPurchase.substr(1), 1);
  EXPECT_EQ(fixture.Run({"door.cfg", "/L"}).exitCode, 0);
  ASSERT_TRUE(fixture.dir.Has("ORDERS.TXT"));
  std::vector<std::string> lines = SfDoorsLines(SfDoorsFields{.securityLevel = 100});
  lines[15] = "30  ";
  EXPECT_EQ(fixture.dir.Read("SFDOORS.DAT"), JoinCrLf(lines));
}

// SFDOORS.DAT as Synchronet writes it (SpitFire's layout): 32 lines, LF, the user number in line 1,
// the files downloaded today in line 26.
std::string SpitFireSfDoors() {
  std::string bytes;
  for (const char* line : {"7",
                           "JOHN Q DOE",
                           "SECRET",
                           "JOHN",
                           "19200",
                           "1",
                           "45",
                           "36000",
                           "/sbbs/node1/",
                           "TRUE",
                           "20",
                           "0",
                           "3",
                           "60",
                           "35900",
                           "0",
                           "FALSE",
                           "FALSE",
                           "FALSE",
                           "19200",
                           "FALSE",
                           "0",
                           "0",
                           "1",
                           "10",
                           "3",
                           "1048576",
                           "0",
                           "0",
                           "12",
                           "919-555-0100",
                           "RALEIGH, NC"}) {
    bytes += line;
    bytes += "\n";
  }
  return bytes;
}

TEST(AccountChannels, SpitFiresLayoutTheUserNumberIsLineOneAndLine26IsCarriedOver) {
  DoorFixture reviewing;
  reviewing.WriteDoorConfig("SF");
  reviewing.dir.Write("SFDOORS.DAT", SpitFireSfDoors());
  reviewing.WriteChargeConfig();
  const DoorRun review = Purchase(reviewing, kToReview);
  EXPECT_EQ(review.screenAtEnd.RowText(7), "[ ]  USER NUMBER             :7");

  DoorFixture buying;
  buying.WriteDoorConfig("SF");
  buying.dir.Write("SFDOORS.DAT", SpitFireSfDoors());
  buying.WriteChargeConfig();
  buying.environment["TALLYPAY_ACCOUNT"] = "sfdoors,moduser";
  EXPECT_EQ(Purchase(buying).exitCode, 0);
  // Item C: level 100 in line 11, 60 minutes in line 16; every other line as read (line 26 "3"),
  // padded to 34, CR LF.
  std::vector<std::string> lines = SplitHostLines(SpitFireSfDoors());
  lines.resize(34);
  lines[10] = "100";
  lines[15] = "60  ";
  EXPECT_EQ(buying.dir.Read("SFDOORS.DAT"), JoinCrLf(lines));
  EXPECT_EQ(buying.dir.Read("MODUSER.DAT"), "\r\n100\r\n\r\n\r\n\r\n\r\n\r\n\r\n60\r\n");
}

// Synchronet (SBBSCTRL in the environment) reads a purchase back from DOOR.SYS for its DOOR.SYS
// types and from MODUSER.DAT for the others: with TALLYPAY_ACCOUNT unset that is where it goes.
// A SpitFire program's SFDOORS.DAT of another caller in the node directory is none of the run's
// business: neither used nor reported.
TEST(AccountChannels, UnderSynchronetAnUnsetSettingWritesWhatSynchronetReadsBack) {
  const struct {
    const char* name;
    const char* type;
    const char* dropFile;
    std::string before;
    const char* written;
    std::string after;
  } cases[] = {
      {"DOOR.SYS", "GAP", "DOOR.SYS", SynchronetDoorSys({.minuteBank = "25"}), "DOOR.SYS",
       SynchronetDoorSys({.securityLevel = 100, .minuteBank = "85"})},
      {"DOOR32.SYS", "DOOR32", "door32.sys", Door32Sys({.commType = 0}), "MODUSER.DAT",
       "\r\n100\r\n\r\n\r\n\r\n\r\n\r\n\r\n60\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.WriteDoorConfig(c.type);
    fixture.dir.Write(c.dropFile, c.before);
    fixture.WriteSfDoors({.userName = "ANOTHER CALLER", .userNumber = "42"});
    const std::string leftOver = fixture.dir.Read("SFDOORS.DAT");
    fixture.WriteChargeConfig();
    fixture.environment["SBBSCTRL"] = "/sbbs/ctrl/";
    const DoorRun run = Purchase(fixture);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(fixture.dir.Has("ORDERS.TXT"));
    EXPECT_EQ(fixture.dir.Read(c.written), c.after);
    EXPECT_EQ(fixture.dir.Read("SFDOORS.DAT"), leftOver);
    EXPECT_FALSE(fixture.dir.Has("ERROR.LOG")) << fixture.dir.Read("ERROR.LOG");
  }
}

// --drop-dir stands for line 2 of the configuration, $NAME or not: the node's drop file is read
// there and the purchase written back there.
TEST(AccountChannels, TheCommandLinesDropDirectoryStandsForLineTwo) {
  DoorFixture fixture;
  fixture.dir.Write("door.cfg", "DOOR32\r\n$UNSET_HERE\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
  fixture.dir.Write("node7/door32.sys", Door32Sys({.commType = 0, .userNumber = "77"}));
  fixture.WriteChargeConfig();
  fixture.dropDirectory = (fixture.dir.Path() / "node7").string();
  fixture.environment["TALLYPAY_ACCOUNT"] = "moduser";
  const DoorRun review = Purchase(fixture, kToReview);
  EXPECT_EQ(review.screenAtEnd.RowText(7), "[ ]  USER NUMBER             :77")
      << ScreenText(review.screenAtEnd);

  DoorFixture bought;
  bought.dir.Write("door.cfg", "DOOR32\r\n/nowhere\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
  bought.dir.Write("node7/door32.sys", Door32Sys({.commType = 0, .userNumber = "77"}));
  bought.WriteChargeConfig();
  bought.dropDirectory = (bought.dir.Path() / "node7").string() + "/";
  bought.environment["TALLYPAY_ACCOUNT"] = "moduser";
  EXPECT_EQ(Purchase(bought).exitCode, 0);
  EXPECT_EQ(bought.dir.Read("node7/MODUSER.DAT"), "\r\n100\r\n\r\n\r\n\r\n\r\n\r\n\r\n60\r\n");
  EXPECT_FALSE(bought.dir.Has("ERROR.LOG")) << bought.dir.Read("ERROR.LOG");
}

// A node directory may keep the SFDOORS.DAT of an earlier caller: under another drop file it is
// used only when it names this call's caller.
TEST(AccountChannels, AStaleSfDoorsIsNeitherUsedNorRewritten) {
  DoorFixture fixture;
  fixture.WriteDoorConfig("DOOR32");
  fixture.dir.Write("DOOR32.SYS", Door32Sys({.commType = 0, .userName = "ann lee  "}));
  fixture.WriteSfDoors({.userName = "JOHN Q DOE", .userNumber = "42"});
  const std::string staleFile = fixture.dir.Read("SFDOORS.DAT");
  fixture.WriteChargeConfig();
  const DoorRun run = Purchase(fixture);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(fixture.dir.Has("ORDERS.TXT"));
  EXPECT_EQ(fixture.dir.Read("SFDOORS.DAT"), staleFile);
  const std::vector<std::string> log = SplitHostLines(fixture.dir.Read("ERROR.LOG"));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find(fixture.dir.Path().string() + "/SFDOORS.DAT NOT USED"), std::string::npos)
      << log[0];

  // The same file of this caller (case and trailing blanks aside) is the one upgraded.
  DoorFixture same;
  same.WriteDoorConfig("DOOR32");
  same.dir.Write("DOOR32.SYS", Door32Sys({.commType = 0, .userName = "john q doe "}));
  same.WriteSfDoors({.userName = "JOHN Q DOE", .userNumber = "42"});
  same.WriteChargeConfig();
  const DoorRun review = Purchase(same, kToReview);
  EXPECT_EQ(review.screenAtEnd.RowText(7), "[ ]  USER NUMBER             :42");
}

}  // namespace
}  // namespace tallypay::testing
