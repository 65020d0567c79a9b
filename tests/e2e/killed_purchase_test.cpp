// A card purchase killed outright (SIGKILL, which nothing can catch) at the entry of each of its
// system calls in turn, in a forked child the test traces. Wherever the kill comes, SFDOORS.DAT is
// the old file or the new one, whole; the order file holds nothing or the whole line; CHARGE.LOG
// nothing or the whole entry; and nothing is written out of its turn. What a kill leaves beside
// SFDOORS.DAT is gone after the node's next purchase.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "door_on_disk.h"
#include "support/child_process.h"
#include "support/purchase_scripts.h"

namespace tallypay::testing {
namespace {

// A purchase makes a few hundred system calls; this bounds the trials should that ever grow.
constexpr int kMostTrials = 3000;

// The new SFDOORS.DAT written beside the old one, not yet renamed over it.
std::optional<std::string> NewFileBeside(const TempDir& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("SFDOORS.DAT.")) return dir.Read(name);
  }
  return std::nullopt;
}

TEST(KilledMidPurchase, AtEverySystemCallTheFilesAreOldOrNewNeverAMix) {
  const PurchaseScript& card = PurchaseScripts()[0];
  DoorOnDisk cleanRun;
  DoorFixture& clean = cleanRun.fixture;
  QueuePurchase(clean, card);
  const std::string sfDoorsOld = clean.dir.Read("SFDOORS.DAT");
  const TracedRun counted = RunTraced([&] { return clean.Run().exitCode; }, 0);
  if (!counted.traced) GTEST_SKIP() << "this system does not let a process trace its child";
  ASSERT_TRUE(counted.end.exited && counted.end.code == 0);
  ASSERT_LT(counted.systemCalls, kMostTrials);
  const std::string orderLine = clean.dir.Read("ORDERS.TXT");
  const std::string sfDoorsNew = clean.dir.Read("SFDOORS.DAT");
  const std::string logEntry = clean.dir.Read("CHARGE.LOG");
  ASSERT_FALSE(orderLine.empty() || logEntry.empty() || sfDoorsNew == sfDoorsOld);

  int betweenWriteAndRename = 0;  // the new file complete beside the old, not renamed yet
  int upgradedNotLogged = 0;
  int leftBeside = 0;
  for (int at = 1; at <= counted.systemCalls; ++at) {
    SCOPED_TRACE(::testing::Message()
                 << "killed at system call " << at << " of " << counted.systemCalls);
    DoorOnDisk onDisk;
    DoorFixture& fixture = onDisk.fixture;
    QueuePurchase(fixture, card);
    const TracedRun run = RunTraced([&] { return fixture.Run().exitCode; }, at);
    ASSERT_TRUE(run.traced);
    // The same run as the clean one, so the kill comes; should it run a call short, it ends well.
    EXPECT_TRUE(run.end.signal == SIGKILL || (run.end.exited && run.end.code == 0));

    const std::string sfDoors = fixture.dir.Read("SFDOORS.DAT");
    const std::string orders = fixture.dir.Read("ORDERS.TXT");
    const std::string log = fixture.dir.Read("CHARGE.LOG");
    const bool upgraded = sfDoors == sfDoorsNew;
    EXPECT_TRUE(upgraded || sfDoors == sfDoorsOld) << sfDoors;
    EXPECT_TRUE(orders.empty() || orders == orderLine) << orders;
    EXPECT_TRUE(log.empty() || log == logEntry) << log;
    // In turn: the order line, then the account upgrade, then the log entry.
    EXPECT_TRUE(!upgraded || orders == orderLine);
    EXPECT_TRUE(log.empty() || upgraded);

    const std::optional<std::string> beside = NewFileBeside(onDisk.dir);
    if (beside) {
      EXPECT_FALSE(upgraded);
      if (*beside == sfDoorsNew) ++betweenWriteAndRename;
      // The next purchase of the node clears what the killed one left beside. It runs in a
      // child too: a run in this process would settle what the door sets up at its first use,
      // and the later children would skip those calls and shift the count.
      ++leftBeside;
      const ChildEnd next = RunInChild([&] {
        PosixFiles files;
        DoorFixture again(files, onDisk.dir);
        QueuePurchase(again, card);
        return again.Run().exitCode;
      });
      EXPECT_TRUE(next.exited && next.code == 0);
      EXPECT_EQ(onDisk.dir.Read("SFDOORS.DAT"), sfDoorsNew);
      EXPECT_EQ(NewFileBeside(onDisk.dir), std::nullopt);
    }
    if (upgraded && log.empty()) ++upgradedNotLogged;
  }
  EXPECT_GT(betweenWriteAndRename, 0);
  EXPECT_GT(leftBeside, 0);
  EXPECT_GT(upgradedNotLogged, 0);
}

}  // namespace
}  // namespace tallypay::testing
