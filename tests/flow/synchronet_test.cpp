// The door under Synchronet, with the drop files as Synchronet writes them for a native door (LF
// line ends, names in capitals): SpitFire's SFDOORS.DAT of 32 lines, DOOR.SYS of 52 and of 31
// lines, DOOR32.SYS; the user number, the DOOR.SYS read-back byte for byte, an SFDOORS.DAT left
// from another caller's run, and one configuration for every node through $SBBSNODE.
#include <gtest/gtest.h>

#include "doorkit/host_text.h"
#include "support/door_fixture.h"
#include "support/purchase_scripts.h"

namespace tallypay::testing {
namespace {

// Every entry gets an LF, the last one too, so an empty entry becomes an empty line and a list of
// 52 entries gives a file of 52 lines.
std::string Lf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\n";
  return bytes;
}

// SpitFire's SFDOORS.DAT for user 7, "Johnny" (the alias), 3 files downloaded today.
std::string SfDoorsDat(std::string_view name = "Johnny") {
  return Lf({"7",
             std::string(name),
             "SECRET",
             "Johnny",
             "115200",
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
             "115200",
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
             "Raleigh, NC"});
}

// DOOR.SYS for user 7 at level 20 with a minute bank of 25: 52 lines, or 31 and 21 empty ones.
std::vector<std::string> DoorSysLines(bool fiftyTwo) {
  std::vector<std::string> lines = {"COM1:",
                                    "115200",
                                    "8",
                                    "1",
                                    "115200",
                                    "Y",
                                    "Y",
                                    "Y",
                                    "Y",
                                    "Johnny",
                                    "Raleigh, NC",
                                    "919-555-0100",
                                    "919-555-0100",
                                    "SECRET",
                                    "20",
                                    "12",
                                    "12/01/26",
                                    "2700",
                                    "45",
                                    "GR",
                                    "24",
                                    "N",
                                    "ABC",
                                    "0",
                                    "12/31/27",
                                    "7",
                                    "Z",
                                    "4",
                                    "3",
                                    "0",
                                    "1024"};
  if (fiftyTwo) {
    const std::vector<std::string> rest = {"01/01/80",
                                           "/sbbs/node1/",
                                           "/sbbs/data/",
                                           "Sam Sysop",
                                           "Johnny",
                                           "00:00",
                                           "Y",
                                           "N",
                                           "Y",
                                           "7",
                                           "25",
                                           "12/21/26",
                                           "09:58",
                                           "20:15",
                                           "10",
                                           "0",
                                           "10",
                                           "20",
                                           "",
                                           "0",
                                           "5"};
    lines.insert(lines.end(), rest.begin(), rest.end());
  } else {
    lines.resize(52);
  }
  return lines;
}

// The first two lines go together: comm type 2 with handle 5 for a socket, or comm type 0 with
// handle -1 for the standard streams. The real name "John Doe" comes before the alias "Johnny",
// and tests rely on the two being different.
std::string Door32(bool socket) {
  return Lf({socket ? "2" : "0", socket ? "5" : "-1", "115200",
             "Synchronet BBS for Linux  Version 3.20c", "7", "John Doe", "Johnny", "20", "45", "1",
             "1"});
}

// Item A is level 80 with 90 minutes, as the upgrade of the report that found these faults.
void WriteItems(DoorFixture& fixture) {
  fixture.dir.Write("TALLYPAY.DAT",
                    ChargeConfigText({{"  10.00", "90", "80", "Level 80 + 90 Minutes"},
                                      {"  25.00", "0", "100", "Sysop Friend"}}));
}

// The card purchase of item A.
std::string BuyItemA() {
  // The first key of the script picks the item, so it is swapped for "a" and the rest of the
  // purchase is kept as it is. A script that began with some other key would break this.
  return "a" + PurchaseScripts()[0].keys.substr(1);
}

// Writes the five configuration lines with CR LF, whatever line ends the drop files use. The drop
// path goes in as given, so a test can pass "$SBBSNODE" as well as a directory.
void WriteConfig(DoorFixture& fixture, std::string_view type, std::string_view dropPath) {
  fixture.dir.Write("door.cfg", std::string(type) + "\r\n" + std::string(dropPath) +
                                    "\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
}

// Two separate runs: the first stops at the review to read the user number shown there, the second
// buys item A and compares the files written.
TEST(Synchronet, SpitFireTheUserNumberIsLineOneAndLine26IsCarriedOver) {
  DoorFixture fixture;
  WriteConfig(fixture, "SF", "/door/");
  fixture.dir.Write("SFDOORS.DAT", SfDoorsDat());
  WriteItems(fixture);
  fixture.options.account = "moduser";
  QueueKeys(fixture, CardUpToReview().replace(0, 1, "a"));
  EXPECT_EQ(ReviewUserNumber(fixture.Run()), "7");

  DoorFixture buying;
  WriteConfig(buying, "SF", "/door/");
  buying.dir.Write("SFDOORS.DAT", SfDoorsDat());
  WriteItems(buying);
  // Two channels in one list: the single purchase has to update SFDOORS.DAT and also write
  // MODUSER.DAT.
  buying.options.account = "sfdoors,moduser";
  QueueKeys(buying, BuyItemA());
  EXPECT_EQ(buying.Run().exitCode, 0);
  std::vector<std::string> lines = SplitHostLines(SfDoorsDat());
  // The file is expected back with 34 lines and CR LF ends, although it went in with 32 lines and
  // LF. The two added lines are empty.
  lines.resize(34);
  lines[10] = "80 ";
  lines[15] = "90  ";
  EXPECT_EQ(buying.dir.Read("SFDOORS.DAT"), JoinCrLf(lines));
  EXPECT_EQ(buying.dir.Read("MODUSER.DAT"), "\r\n80\r\n\r\n\r\n\r\n\r\n\r\n\r\n90\r\n");
}

// The same purchase runs once for each kind of line end, and the file must keep the kind it came
// with.
TEST(Synchronet, DoorSysReadBackByteForByte) {
  for (const bool crLf : {false, true}) {
    SCOPED_TRACE(crLf ? "CR LF (a DOS door's)" : "LF (a native door's)");
    DoorFixture fixture;
    WriteConfig(fixture, "GAP", "/door/");
    // Used for both the input and the expected file, so a door that converted the line ends would
    // fail one of the two passes.
    const auto bytes = [&](const std::vector<std::string>& lines) {
      return crLf ? JoinCrLf(lines) : Lf(lines);
    };
    fixture.dir.Write("DOOR.SYS", bytes(DoorSysLines(true)));
    WriteItems(fixture);
    fixture.options.account = "doorsys";
    QueueKeys(fixture, BuyItemA());
    EXPECT_EQ(fixture.Run().exitCode, 0);
    // The expectation starts from the original lines, so a change to any line other than 15 and 42
    // shows up as a difference.
    std::vector<std::string> after = DoorSysLines(true);
    after[14] = "80";
    after[41] = "115";  // the bank of 25 and the 90 minutes bought
    EXPECT_EQ(fixture.dir.Read("DOOR.SYS"), bytes(after));
    // Only the channel named in the option may be written: no other account file appears, and
    // nothing is logged.
    EXPECT_FALSE(fixture.dir.Has("SFDOORS.DAT"));
    EXPECT_FALSE(fixture.dir.Has("MODUSER.DAT"));
    EXPECT_FALSE(fixture.dir.Has("ERROR.LOG")) << fixture.dir.Read("ERROR.LOG");
  }
}

// The level is still set and the door still ends with code 0. Only the minutes are left out, and
// the log says so.
TEST(Synchronet, TheThirtyOneLineDoorSysHasNoMinuteBank) {
  DoorFixture fixture;
  WriteConfig(fixture, "GAP", "/door/");
  fixture.dir.Write("DOOR.SYS", Lf(DoorSysLines(false)));
  WriteItems(fixture);
  fixture.options.account = "doorsys";
  QueueKeys(fixture, BuyItemA());
  EXPECT_EQ(fixture.Run().exitCode, 0);
  std::vector<std::string> after = DoorSysLines(false);
  after[14] = "80";
  EXPECT_EQ(fixture.dir.Read("DOOR.SYS"), Lf(after));
  // Drops the time stamp. The colons inside "10:00:03" have no blank after them, so the first ": "
  // is the one that ends the stamp, ahead of any in the message. Comparing all the remaining text
  // also proves that there is just one entry.
  const std::string log = fixture.dir.Read("ERROR.LOG");
  EXPECT_EQ(log.substr(log.find(": ") + 2),
            "/door/DOOR.SYS HAS NO MINUTE BANK IN LINE 42: THE MINUTES BOUGHT WERE NOT ADDED!\r\n");
}

// The check has to come before the menu, so that no caller completes an order whose upgrade cannot
// be recorded.
TEST(Synchronet, DoorSysThatCannotTakeTheUpgradeEndsTheDoorBeforeTheMenu) {
  const struct {
    const char* name;
    const char* type;
    std::string file;
    std::string bytes;
    std::string logged;
  } cases[] = {
      {"fewer lines than the level's", "GAP", "DOOR.SYS", "COM1:\n115200\n8\n1\n",
       "/door/DOOR.SYS HAS 4 LINES: NO SECURITY LEVEL IN LINE 15 TO SET!"},
      {"another type code's run: its DOOR.SYS is stale", "DOOR32", "DOOR32.SYS", Door32(false),
       "TALLYPAY_ACCOUNT DOORSYS NEEDS THE TYPE CODE GAP (DOOR.SYS)!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    WriteConfig(fixture, c.type, "/door/");
    fixture.dir.Write(c.file, c.bytes);
    // A complete DOOR.SYS is put beside DOOR32.SYS, so the refusal in this case comes from the
    // type code and not from a missing or short file.
    if (c.file != "DOOR.SYS") fixture.dir.Write("DOOR.SYS", Lf(DoorSysLines(true)));
    // Taken before the run, because the door must leave the file exactly as it found it.
    const std::string doorSys = fixture.dir.Read("DOOR.SYS");
    WriteItems(fixture);
    fixture.options.account = "doorsys";
    QueueKeys(fixture, BuyItemA());
    const DoorRun run = fixture.Run();
    EXPECT_EQ(run.exitCode, 0);
    // The keys of a whole purchase are queued, so the missing menu and the missing order show that
    // the door ended by itself and not for want of input.
    EXPECT_EQ(run.callerBytes.find("Commands ["), std::string::npos);
    EXPECT_FALSE(fixture.dir.Has("ORDERS.TXT"));
    EXPECT_EQ(fixture.dir.Read("DOOR.SYS"), doorSys);
    const std::string log = fixture.dir.Read("ERROR.LOG");
    EXPECT_EQ(log.substr(log.find(": ") + 2), c.logged + "\r\n");
  }
}

// A DOOR32.SYS program run after a SpitFire one: the node directory still holds the earlier
// caller's SFDOORS.DAT.
TEST(Synchronet, AnSfDoorsLeftFromAnotherCallersRunIsNotUsed) {
  // Both kinds of link run the same case, since the check of the name must not depend on how the
  // caller is connected.
  for (const bool socket : {false, true}) {
    SCOPED_TRACE(socket ? "socket" : "standard I/O");
    DoorFixture fixture;
    WriteConfig(fixture, "DOOR32", "/door/");
    fixture.dir.Write("DOOR32.SYS", Door32(socket));
    fixture.dir.Write("SFDOORS.DAT", SfDoorsDat("Zed"));
    WriteItems(fixture);
    fixture.options.account = "moduser";
    QueueKeys(fixture, BuyItemA());
    EXPECT_EQ(fixture.Run().exitCode, 0);
    EXPECT_EQ(fixture.links.lastRequest.standardStreams, !socket);
    // The other caller's file is neither used nor changed; the upgrade goes to MODUSER.DAT alone.
    EXPECT_EQ(fixture.dir.Read("SFDOORS.DAT"), SfDoorsDat("Zed"));
    EXPECT_EQ(fixture.dir.Read("MODUSER.DAT"), "\r\n80\r\n\r\n\r\n\r\n\r\n\r\n\r\n90\r\n");
    const std::string log = fixture.dir.Read("ERROR.LOG");
    EXPECT_EQ(log.substr(log.find(": ") + 2),
              "/door/SFDOORS.DAT NOT USED: LINE 2 NAMES ANOTHER CALLER THAN John Doe!\r\n");
    // Refusing the stale file does not stop the sale: the order is still recorded.
    const std::string order = fixture.dir.Read("ORDERS.TXT");
    EXPECT_NE(order.find("\"Level 80 + 90 Minutes\""), std::string::npos) << order;
  }
  // This caller's own (the alias, as Synchronet writes it): used, and its user number shown.
  DoorFixture fixture;
  WriteConfig(fixture, "DOOR32", "/door/");
  fixture.dir.Write("DOOR32.SYS", Door32(true));
  fixture.dir.Write("SFDOORS.DAT", SfDoorsDat("Johnny"));
  WriteItems(fixture);
  QueueKeys(fixture, CardUpToReview().replace(0, 1, "a"));
  EXPECT_EQ(ReviewUserNumber(fixture.Run()), "7");
  // DOOR32.SYS gives user number 7 as well, so it is the absence of a log entry that shows the
  // file was accepted.
  EXPECT_FALSE(fixture.dir.Has("ERROR.LOG"));
}

// Four values of the variable: two directories that work, one with a trailing separator and one
// with blanks and no separator, and two that must stop the door, unset and empty.
TEST(Synchronet, OneConfigurationForEveryNodeThroughSbbsnode) {
  const struct {
    const char* name;
    std::optional<std::string> sbbsNode;
    const char* failure;  // nullptr: the door runs
  } cases[] = {
      {"node 2, with its trailing /", "/door/node2/", nullptr},
      {"a directory with blanks, used as it stands", "/door/bbs nodes/ node 3", nullptr},
      {"unset", std::nullopt, "ERROR: The drop-file directory $SBBSNODE is not set!"},
      {"empty", "", "ERROR: The drop-file directory $SBBSNODE is not set!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    WriteConfig(fixture, "DOOR32", "$SBBSNODE");
    if (c.sbbsNode) fixture.environment["SBBSNODE"] = *c.sbbsNode;
    // The path operator adds a separator only where one is lacking, so both directories get their
    // file in the right place. The failing cases get none.
    if (c.sbbsNode && !c.sbbsNode->empty()) {
      fixture.files.Write(std::filesystem::path(*c.sbbsNode) / "DOOR32.SYS", Door32(true));
    }
    // Node 1's file, which no other node may take.
    fixture.dir.Write("DOOR32.SYS", Lf({"2", "9", "115200", "Synchronet", "1", "Other Caller",
                                        "Other", "10", "45", "1", "1"}));
    WriteItems(fixture);
    QueueKeys(fixture, CardUpToReview().replace(0, 1, "a"));
    const DoorRun run = fixture.Run();
    // A failure is shown on row 1 of the local screen, and no link to the caller may have been
    // opened by then.
    if (c.failure != nullptr) {
      EXPECT_EQ(run.screen.RowText(1), "\xfe " + std::string(c.failure));
      EXPECT_EQ(fixture.links.opens, 0);
    } else {
      // User number 7 and handle 5 come from the node's own file. Had the door read the one in
      // /door/ instead, they would be 1 and 9.
      EXPECT_EQ(ReviewUserNumber(run), "7");
      EXPECT_EQ(fixture.links.lastRequest.door32Handle, 5);
    }
  }
}

}  // namespace
}  // namespace tallypay::testing
