// A card purchase whose files refuse the write once the caller is typing (the start-up checks
// passed), on the fake file system: a write past a size limit, a directory that refuses a new
// file or has gone, a directory where the file should be, a record lock that stays taken, a
// failed flush or rename; and every file step of the purchase failing in turn.
// The door ends with the error number, what it wrote before the failure stands, the failed file
// keeps no part of its record, nothing after it is written, and nothing is left beside
// SFDOORS.DAT.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "support/door_fixture.h"
#include "support/purchase_scripts.h"

namespace tallypay::testing {
namespace {

using Operation = FakeFiles::Operation;

const std::string kEarlierOrders = "\"an earlier order\"\r\n";
const std::string kEarlierLog = std::string(4000, '=') + "\r\n";

// What the card purchase writes when nothing fails.
struct CleanRun {
  std::string sfDoorsBefore, orderLine, sfDoorsAfter, logEntry;
  std::vector<std::string> journal;
};

const CleanRun& Clean() {
  static const CleanRun clean = [] {
    DoorFixture fixture;
    QueuePurchase(fixture, PurchaseScripts()[0]);
    CleanRun run;
    run.sfDoorsBefore = fixture.dir.Read("SFDOORS.DAT");
    EXPECT_EQ(fixture.Run().exitCode, 0);
    run.orderLine = fixture.dir.Read("ORDERS.TXT");
    run.sfDoorsAfter = fixture.dir.Read("SFDOORS.DAT");
    run.logEntry = fixture.dir.Read("CHARGE.LOG");
    run.journal = fixture.files.journal;
    return run;
  }();
  return clean;
}

bool NothingBeside(const DoorDirectory& dir) {
  for (const std::string& name : dir.Names()) {
    if (name.starts_with("SFDOORS.DAT.")) return false;
  }
  return true;
}

TEST(WriteFailures, TheCleanPurchaseFlushesEachFileBeforeTheNext) {
  const std::string dir = "/door/";
  EXPECT_EQ(Clean().journal,
            (std::vector<std::string>{
                "append " + dir + "ORDERS.TXT", "flush " + dir + "ORDERS.TXT",
                "close " + dir + "ORDERS.TXT", "create " + dir + "SFDOORS.DAT.tallypay-000001",
                "write " + dir + "SFDOORS.DAT.tallypay-000001",
                "flush " + dir + "SFDOORS.DAT.tallypay-000001",
                "rename " + dir + "SFDOORS.DAT.tallypay-000001 " + dir + "SFDOORS.DAT",
                "flush /door", "close " + dir + "SFDOORS.DAT.tallypay-000001",
                "append " + dir + "CHARGE.LOG", "flush " + dir + "CHARGE.LOG",
                "close " + dir + "CHARGE.LOG"}));
}

struct WriteFailure {
  const char* name;
  std::function<void(DoorFixture&)> arrange;
  int exitCode;
  bool orderWritten;
  bool accountUpgraded;
  // Done once the main menu is up: a file that changes after the start-up checks passed.
  std::function<void(DoorFixture&)> whileTyping = {};
};

void OnceTheMenuIsUp(DoorFixture& fixture, std::function<void(DoorFixture&)> change) {
  fixture.waiter.onWait = [&fixture, change = std::move(change), done = false](int) mutable {
    if (!done && fixture.link.output.find("Commands [") != std::string::npos) {
      done = true;
      change(fixture);
    }
  };
}

TEST(WriteFailures, TheDoorEndsWithTheErrorAndNoFileKeepsAPartRecord) {
  const CleanRun& clean = Clean();
  const auto orders = [](DoorFixture& f) { return f.dir.Path() / "ORDERS.TXT"; };
  const auto sfDoors = [](DoorFixture& f) { return f.dir.Path() / "SFDOORS.DAT"; };
  const WriteFailure cases[] = {
      {"the order line would pass the file-size limit",
       [&](DoorFixture& f) { f.files.FailOn(Operation::write, orders(f), EFBIG); }, EFBIG, false,
       false},
      {"the order file's directory refuses a new file",
       [](DoorFixture& f) {
         f.dir.Write("TALLYPAY.DAT",
                     ChargeConfigText(SampleItems(), "BYPASS", "orders/ORDERS.TXT"));
         f.files.MakeDirectory(f.dir.Path() / "orders");
         f.files.FailOn(Operation::open, f.dir.Path() / "orders/ORDERS.TXT", EACCES);
       },
       EACCES, false, false},
      {"the order file's directory has gone",
       [](DoorFixture& f) {
         f.dir.Write("TALLYPAY.DAT",
                     ChargeConfigText(SampleItems(), "BYPASS", "orders/ORDERS.TXT"));
         f.files.MakeDirectory(f.dir.Path() / "orders");
       },
       ENOENT, false, false, [](DoorFixture& f) { f.files.Remove(f.dir.Path() / "orders"); }},
      {"the order file has become a directory", [](DoorFixture&) {}, EISDIR, false, false,
       [&](DoorFixture& f) {
         f.files.Remove(orders(f));
         f.files.MakeDirectory(orders(f));
       }},
      {"the order file has become a FIFO", [](DoorFixture&) {}, EINVAL, false, false,
       [&](DoorFixture& f) { f.files.MakeSpecial(orders(f), FakeFiles::Kind::fifo); }},
      {"another node keeps the order file's lock",
       [&](DoorFixture& f) { f.files.HoldLock(orders(f)); }, EAGAIN, false, false},
      {"the order line is written but not flushed",
       [&](DoorFixture& f) { f.files.FailOn(Operation::flush, orders(f), EIO); }, EIO, true, false},
      {"SFDOORS.DAT's directory refuses the new file, SFDOORS.DAT its write: the order stands",
       [&](DoorFixture& f) {
         // Read at start-up as ever; refused only for writing.
         auto refused = std::make_shared<bool>(false);
         f.files.fault = [refused, path = sfDoors(f)](Operation operation,
                                                      const std::filesystem::path& at) {
           if (at != path) return 0;
           if (operation == Operation::create) *refused = true;
           return operation == Operation::create || (operation == Operation::open && *refused)
                      ? EACCES
                      : 0;
         };
       },
       EACCES, true, false},
      {"SFDOORS.DAT's directory refuses the new file, the rewrite in place its write",
       [&](DoorFixture& f) {
         f.files.FailOn(Operation::create, sfDoors(f), EPERM);
         f.files.FailOn(Operation::write, sfDoors(f), ENOSPC);
       },
       ENOSPC, true, false},
      {"the new SFDOORS.DAT cannot be written in full",
       [&](DoorFixture& f) { f.files.FailOn(Operation::write, sfDoors(f), ENOSPC); }, ENOSPC, true,
       false},
      {"the new SFDOORS.DAT cannot be renamed over the old",
       [&](DoorFixture& f) { f.files.FailOn(Operation::rename, sfDoors(f), EIO); }, EIO, true,
       false},
      {"CHARGE.LOG would pass the file-size limit: order and upgrade stand",
       [](DoorFixture& f) {
         f.dir.Write("CHARGE.LOG", kEarlierLog);
         f.files.FailOn(Operation::write, f.dir.Path() / "CHARGE.LOG", EFBIG);
       },
       EFBIG, true, true},
  };
  for (const WriteFailure& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    QueuePurchase(fixture, PurchaseScripts()[0]);
    fixture.dir.Write("ORDERS.TXT", kEarlierOrders);
    c.arrange(fixture);
    if (c.whileTyping) OnceTheMenuIsUp(fixture, c.whileTyping);
    const bool hadLog = fixture.dir.Has("CHARGE.LOG");
    const std::string logBefore = fixture.dir.Read("CHARGE.LOG");
    const bool orderFileIsAFile =
        !c.whileTyping && fixture.dir.Read("ORDERS.TXT") == kEarlierOrders;

    const DoorRun run = fixture.Run();
    EXPECT_EQ(run.exitCode, c.exitCode);
    ASSERT_EQ(fixture.console.reports.size(), 1u);
    if (orderFileIsAFile) {
      EXPECT_EQ(fixture.dir.Read("ORDERS.TXT"),
                kEarlierOrders + (c.orderWritten ? clean.orderLine : ""));
    }
    EXPECT_EQ(fixture.dir.Read("SFDOORS.DAT"),
              c.accountUpgraded ? clean.sfDoorsAfter : clean.sfDoorsBefore);
    EXPECT_EQ(fixture.dir.Has("CHARGE.LOG"), hadLog);
    EXPECT_EQ(fixture.dir.Read("CHARGE.LOG"), logBefore);
    EXPECT_TRUE(NothingBeside(fixture.dir));
  }
}

// A drop-file directory the door may not add to (the host's, with only the file writable by the
// door): SFDOORS.DAT is rewritten where it is, flushed, and the purchase ends as usual.
TEST(WriteFailures, ADirectoryThatTakesNoNewFileHasSfDoorsRewrittenInPlace) {
  const CleanRun& clean = Clean();
  for (const int error : {EACCES, EPERM}) {
    SCOPED_TRACE(error);
    DoorFixture fixture;
    QueuePurchase(fixture, PurchaseScripts()[0]);
    const std::filesystem::path sfDoors = fixture.dir.Path() / "SFDOORS.DAT";
    fixture.files.FailOn(Operation::create, sfDoors, error);
    EXPECT_EQ(fixture.Run().exitCode, 0);
    EXPECT_EQ(fixture.dir.Read("SFDOORS.DAT"), clean.sfDoorsAfter);
    EXPECT_EQ(fixture.dir.Read("CHARGE.LOG"), clean.logEntry);
    const std::vector<std::string>& journal = fixture.files.journal;
    const auto write = std::find(journal.begin(), journal.end(), "write " + sfDoors.string());
    ASSERT_NE(write, journal.end());
    ASSERT_NE(write + 1, journal.end());
    EXPECT_EQ(*(write + 1), "flush " + sfDoors.string());
    EXPECT_TRUE(NothingBeside(fixture.dir));
  }
}

// Each step of every file operation of the purchase fails in turn. Whatever fails, the files are
// as they were or as the clean run left them, each whole, and written in their order: the order
// line, then the account upgrade, then the log entry.
TEST(WriteFailures, EveryFileStepOfAPurchaseFailingInTurn) {
  const CleanRun& clean = Clean();
  int steps = 0;
  {
    DoorFixture counted;
    QueuePurchase(counted, PurchaseScripts()[0]);
    counted.files.fault = [&](Operation, const std::filesystem::path&) {
      ++steps;
      return 0;
    };
    ASSERT_EQ(counted.Run().exitCode, 0);
  }
  ASSERT_GT(steps, 10);
  for (int failing = 1; failing <= steps; ++failing) {
    SCOPED_TRACE(::testing::Message() << "step " << failing << " of " << steps << " fails");
    DoorFixture fixture;
    QueuePurchase(fixture, PurchaseScripts()[0]);
    int step = 0;
    fixture.files.fault = [&](Operation, const std::filesystem::path&) {
      return ++step == failing ? EIO : 0;
    };
    const DoorRun run = fixture.Run();
    // A failed read ends the door at start-up or skips a screen (code 0); a failed write ends it
    // with the error number.
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == EIO) << run.exitCode;

    const std::string orders = fixture.dir.Read("ORDERS.TXT");
    const std::string sfDoors = fixture.dir.Read("SFDOORS.DAT");
    const std::string log = fixture.dir.Read("CHARGE.LOG");
    const bool upgraded = sfDoors == clean.sfDoorsAfter;
    EXPECT_TRUE(upgraded || sfDoors == clean.sfDoorsBefore) << sfDoors;
    EXPECT_TRUE(orders.empty() || orders == clean.orderLine) << orders;
    EXPECT_TRUE(log.empty() || log == clean.logEntry) << log;
    EXPECT_TRUE(!upgraded || orders == clean.orderLine);
    EXPECT_TRUE(log.empty() || upgraded);
    EXPECT_TRUE(NothingBeside(fixture.dir));
    if (run.exitCode == EIO) {
      EXPECT_EQ(fixture.console.reports.size(), 1u);
    }
  }
}

}  // namespace
}  // namespace tallypay::testing
