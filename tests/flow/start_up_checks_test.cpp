// Files the door will write, checked at start-up before the caller types anything: an order file
// or an account file that could not be written ends the door as a missing TALLYPAY.DAT does, with
// one line in ERROR.LOG, exit code 0 and nothing written or changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "support/door_fixture.h"
#include "support/fake_files.h"
#include "support/purchase_scripts.h"

namespace tallypay::testing {
namespace {

// The ERROR.LOG line without its time of day.
std::string LoggedMessage(const DoorDirectory& dir) {
  const std::string log = dir.Read("ERROR.LOG");
  return log.substr(std::min(log.size(), std::size_t{10}));
}

// A purchase queued on the standard files, with the intro shown, so that a door that went on
// would show it and then take the caller's keys.
void QueueWithIntro(DoorFixture& fixture) {
  QueuePurchase(fixture, PurchaseScripts()[0]);
  fixture.WriteChargeConfig(SampleItems(), "SHOW THE INTRO");
}

TEST(StartUpChecks, AFileTheDoorCouldNotWriteEndsItBeforeTheCallerTypes) {
  const struct {
    const char* name;
    std::function<void(DoorFixture&)> arrange;
    const char* message;
  } cases[] = {
      {"the order file is read-only",
       [](DoorFixture& f) {
         f.dir.Write("ORDERS.TXT", "\"an earlier order\"\r\n");
         f.files.SetMode(f.dir.Path() / "ORDERS.TXT", 0444);
       },
       "ORDER FILE ORDERS.TXT CANNOT BE WRITTEN: Permission denied!"},
      {"the order file's directory takes no new file",
       [](DoorFixture& f) {
         f.dir.Write("TALLYPAY.DAT", ChargeConfigText(SampleItems(), "SHOW", "orders/ORDERS.TXT"));
         f.files.MakeDirectory(f.dir.Path() / "orders");
         f.files.SetMode(f.dir.Path() / "orders", 0555);
       },
       "ORDER FILE orders/ORDERS.TXT CANNOT BE WRITTEN: its directory /door/orders takes no new "
       "file: Permission denied!"},
      {"the order file's directory is missing",
       [](DoorFixture& f) {
         f.dir.Write("TALLYPAY.DAT", ChargeConfigText(SampleItems(), "SHOW", "orders/ORDERS.TXT"));
       },
       "ORDER FILE orders/ORDERS.TXT CANNOT BE WRITTEN: its directory /door/orders: No such file "
       "or directory!"},
      {"a directory stands where the order file should be",
       [](DoorFixture& f) { f.files.MakeDirectory(f.dir.Path() / "ORDERS.TXT"); },
       "ORDER FILE ORDERS.TXT CANNOT BE WRITTEN: Is a directory!"},
      {"SFDOORS.DAT and its directory are read-only",
       [](DoorFixture& f) {
         f.dir.Write("drop/SFDOORS.DAT", f.dir.Read("SFDOORS.DAT"));
         f.dir.Write("door.cfg", "SF\r\n/door/drop\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
         f.files.SetMode("/door/drop/SFDOORS.DAT", 0444);
         f.files.SetMode("/door/drop", 0555);
       },
       "/door/drop/SFDOORS.DAT CANNOT BE WRITTEN: its directory /door/drop takes no new file: "
       "Permission denied; and the file itself: Permission denied!"},
      {"MODUSER.DAT, when asked for, is a directory",
       [](DoorFixture& f) {
         f.environment["TALLYPAY_MODUSER"] = "1";
         f.files.MakeDirectory(f.dir.Path() / "MODUSER.DAT");
       },
       "/door/MODUSER.DAT CANNOT BE WRITTEN: Is a directory!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    QueueWithIntro(fixture);
    c.arrange(fixture);
    const std::string orders = fixture.dir.Read("ORDERS.TXT");
    const std::string sfDoors = fixture.files.Read("/door/SFDOORS.DAT");
    const DoorRun run = fixture.Run();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(LoggedMessage(fixture.dir), std::string(c.message) + "\r\n");
    EXPECT_EQ(run.callerBytes.find("PRESS"), std::string::npos) << "the intro was shown";
    // ERROR.LOG's line is all that was written.
    EXPECT_EQ(fixture.files.journal,
              (std::vector<std::string>{"append /door/ERROR.LOG", "flush /door/ERROR.LOG",
                                        "close /door/ERROR.LOG"}));
    EXPECT_EQ(fixture.dir.Read("ORDERS.TXT"), orders);
    EXPECT_EQ(fixture.files.Read("/door/SFDOORS.DAT"), sfDoors);
    EXPECT_TRUE(fixture.console.reports.empty());
  }
}

TEST(StartUpChecks, WhatTheDoorCanWritePassesUnchanged) {
  // A read-only SFDOORS.DAT is replaced by rename in its writable directory, as the host expects;
  // MODUSER.DAT not asked for is not looked at. (A writable SFDOORS.DAT in a read-only directory
  // is written in place: the account channels' own tests show it.)
  DoorFixture fixture;
  QueuePurchase(fixture, PurchaseScripts()[0]);
  fixture.files.SetMode("/door/SFDOORS.DAT", 0444);
  fixture.files.MakeDirectory("/door/MODUSER.DAT");
  const DoorRun run = fixture.Run();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_FALSE(fixture.dir.Has("ERROR.LOG"));
  EXPECT_TRUE(fixture.dir.Has("ORDERS.TXT"));
}

TEST(StartUpChecks, WhenErrorLogCannotTakeTheLineTheSysopIsToldAnyway) {
  DoorFixture fixture;
  QueueWithIntro(fixture);
  // A read-only door directory: neither ORDERS.TXT nor ERROR.LOG can be made.
  fixture.files.SetMode("/door", 0555);
  const DoorRun run = fixture.Run();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_FALSE(fixture.dir.Has("ERROR.LOG"));
  ASSERT_EQ(fixture.console.reports.size(), 1u);
  EXPECT_NE(fixture.console.reports[0].find("ORDER FILE ORDERS.TXT CANNOT BE WRITTEN: its "
                                            "directory /door takes no new file: Permission "
                                            "denied!"),
            std::string::npos)
      << fixture.console.reports[0];
  EXPECT_EQ(run.callerBytes.find("ORDERS.TXT"), std::string::npos) << "never the caller's";
}

TEST(StartUpChecks, AFileNameWithControlBytesIsReportedEscaped) {
  DoorFixture fixture;
  QueueWithIntro(fixture);
  fixture.dir.Write("TALLYPAY.DAT",
                    ChargeConfigText(SampleItems(), "SHOW", "gone/\x1b[2JORDERS.TXT"));
  fixture.files.SetMode("/door", 0555);
  EXPECT_EQ(fixture.Run().exitCode, 0);
  ASSERT_EQ(fixture.console.reports.size(), 1u);
  EXPECT_NE(fixture.console.reports[0].find("ORDER FILE gone/\\x1b[2JORDERS.TXT CANNOT BE"),
            std::string::npos)
      << fixture.console.reports[0];
  EXPECT_EQ(fixture.console.reports[0].find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace tallypay::testing
