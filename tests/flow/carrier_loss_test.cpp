// The caller hanging up at every wait of a whole purchase: the door ends with exit code 0 and
// leaves nothing before the order is accepted; afterwards the order line, the upgraded
// SFDOORS.DAT and the CHARGE.LOG entry, wherever the caller was when the call ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

#include "support/door_fixture.h"
#include "support/purchase_scripts.h"

namespace tallypay::testing {
namespace {

struct FileState {
  std::set<std::string> names;  // every entry of the directory, strays included
  std::optional<std::string> orders, sfDoors, chargeLog;
  bool operator==(const FileState&) const = default;
};

std::optional<std::string> Content(const DoorDirectory& dir, std::string_view name) {
  if (!dir.Has(name)) return std::nullopt;
  return dir.Read(name);
}

FileState Snapshot(const DoorDirectory& dir) {
  FileState files;
  for (const std::string& name : dir.Names()) files.names.insert(name);
  files.orders = Content(dir, "ORDERS.TXT");
  files.sfDoors = Content(dir, "SFDOORS.DAT");
  files.chargeLog = Content(dir, "CHARGE.LOG");
  return files;
}

std::string Describe(const FileState& files) {
  std::string text;
  for (const auto& name : files.names) text += name + " ";
  return text + (files.orders ? "| order line" : "| no order") +
         (files.chargeLog ? " | log entry" : " | no log");
}

enum class Stage { nothingWritten, ordered, logged };

TEST(CarrierLoss, AtEveryWaitOfACardAndACheckPurchase) {
  for (const PurchaseScript& purchase :
       {PurchaseScripts()[0] /* card */, PurchaseScripts()[1] /* personal check */}) {
    SCOPED_TRACE(purchase.name);

    // A clean run, and the files as they stand at each of its waits.
    DoorFixture clean;
    QueuePurchase(clean, purchase);
    const FileState start = Snapshot(clean.dir);
    std::vector<FileState> atWait;
    clean.waiter.onWait = [&](int) { atWait.push_back(Snapshot(clean.dir)); };
    ASSERT_EQ(clean.Run().exitCode, 0);
    ASSERT_TRUE(clean.waiter.script.empty());
    const FileState end = Snapshot(clean.dir);
    ASSERT_TRUE(end.orders && end.chargeLog && end.sfDoors != start.sfDoors);
    FileState ordered = end;
    ordered.chargeLog.reset();
    ordered.names.erase("CHARGE.LOG");

    // The files only ever take three forms, in this order: the order line and the account
    // upgrade are written in one step, the log entry after the note question.
    std::vector<Stage> stages;
    for (const FileState& files : atWait) {
      if (files == start) {
        stages.push_back(Stage::nothingWritten);
      } else if (files == ordered) {
        stages.push_back(Stage::ordered);
      } else {
        ASSERT_EQ(files, end) << Describe(files);
        stages.push_back(Stage::logged);
      }
    }
    EXPECT_TRUE(std::is_sorted(stages.begin(), stages.end()));
    // Every key was waited for.
    EXPECT_GE(atWait.size(), purchase.keys.size());
    EXPECT_GT(std::count(stages.begin(), stages.end(), Stage::ordered), 0);

    for (std::size_t at = 1; at <= atWait.size(); ++at) {
      SCOPED_TRACE(::testing::Message() << "hang-up at wait " << at << " of " << atWait.size());
      DoorFixture fixture;
      QueuePurchase(fixture, purchase);
      fixture.waiter.onWait = [&](int wait) {
        if (wait != static_cast<int>(at)) return;
        fixture.link.carrier = false;
        fixture.waiter.script.clear();
      };
      const DoorRun run = fixture.Run();
      EXPECT_EQ(run.exitCode, 0);
      // Ended at once, not by the idle limit.
      EXPECT_LE(fixture.waiter.waits, static_cast<int>(at) + 1);
      // Once the order is on disk the purchase is logged too (the script leaves no note).
      const FileState& expected = stages[at - 1] == Stage::nothingWritten ? start : end;
      const FileState left = Snapshot(fixture.dir);
      EXPECT_EQ(left, expected) << Describe(left) << "\nexpected " << Describe(expected);
    }
  }
}

// Whichever way the call ends once the order is on disk, the purchase is logged with the note as
// far as it was typed.
TEST(CarrierLoss, AfterTheSaveEveryEndLogsThePurchaseWithTheNoteSoFar) {
  const PurchaseScript& card = PurchaseScripts()[0];
  ASSERT_TRUE(card.keys.ends_with("n"));
  const std::string toTheNote = card.keys.substr(0, card.keys.size() - 1);
  const struct {
    const char* name;
    std::string typed;  // after the keys up to the note question
    void (*end)(DoorFixture&);
    std::string_view note;  // the message lines logged
  } cases[] = {
      {"a hang-up while typing the second line", "yTHANKS\rFOR TH",
       [](DoorFixture& f) { f.HangUp(1); }, "THANKS\r\nFOR TH\r\n\r\n\r\n\r\n"},
      {"a termination signal while typing the first line", "yHEL",
       [](DoorFixture& f) { f.Signal(1); }, "HEL\r\n\r\n\r\n\r\n\r\n"},
      {"the idle limit at the note question", "", [](DoorFixture&) {}, ""},
      {"a hang-up at the note question", "", [](DoorFixture& f) { f.HangUp(1); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    QueuePurchase(fixture, PurchaseScript("card", {{toTheNote + c.typed, ""}}));
    c.end(fixture);
    const DoorRun run = fixture.Run();
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(fixture.dir.Has("CHARGE.LOG"));
    const std::string log = fixture.dir.Read("CHARGE.LOG");
    EXPECT_TRUE(log.starts_with("User Name    : JOHN Q DOE\r\n")) << log;
    const std::string message =
        c.note.empty() ? "" : "JOHN Q DOE left you this message:\r\n" + std::string(c.note);
    EXPECT_TRUE(log.ends_with("Method       : Credit Card\r\nOrder Number : 9ABCD-EFGHJ\r\n" +
                              message + "\r\n" + std::string(49, '=') + "\r\n  \r\n"))
        << log;
  }
}

}  // namespace
}  // namespace tallypay::testing
