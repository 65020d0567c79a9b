// A card purchase on the real file system whose files refuse the write: a file-size limit, a
// read-only directory. Each run is a forked child of the test (the limit and the dropped
// privileges stay there). A file the door can tell at start-up it cannot write ends the door
// there, before the caller types, with a line in ERROR.LOG and nothing written; otherwise the door
// ends with the error number, what it wrote before the failure stands, the failed file keeps no
// part of its record, and nothing after it is written. (Every other failure is tried on the fake
// file system; these prove the real one behaves alike.)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "door_on_disk.h"
#include "support/child_process.h"
#include "support/purchase_scripts.h"

namespace tallypay::testing {
namespace {

// The exit code of a child that could not set its conditions up.
constexpr int kNoConditions = 251;

const std::string kEarlierOrders = [] {
  std::string orders;
  for (int n = 1; n <= 20; ++n) orders += "\"an earlier order " + std::to_string(n) + "\"\r\n";
  return orders;
}();
const std::string kEarlierLog = std::string(4000, '=') + "\r\n";

// In the child: files may grow to at most this many bytes, and a write past it fails with EFBIG
// instead of killing the process.
bool LimitFileSize(rlim_t bytes) {
  const rlimit limit{bytes, bytes};
  return ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

bool ReadOnlyDirectory(const std::filesystem::path& path) {
  std::filesystem::create_directories(path);
  return ::chmod(path.c_str(), 0555) == 0;
}

// In the child: the directory refuses new files to this process as well.
bool Refuses(const std::filesystem::path& path) {
  return DropFilePrivileges() && ::access(path.c_str(), W_OK) != 0;
}

struct WriteFailure {
  const char* name;
  // The door's files laid out in the parent; where SFDOORS.DAT is, below the door directory.
  std::function<std::string(DoorFixture&)> arrange;
  // In the child, before the door runs; false when the condition cannot be made here.
  std::function<bool(DoorFixture&)> condition;
  int exitCode;
  bool orderWritten;
  bool accountUpgraded;
};

// SFDOORS.DAT in a directory of its own, as the door configuration names it.
std::string OwnDropDirectory(DoorFixture& fixture) {
  fixture.dir.Write("drop/SFDOORS.DAT", fixture.dir.Read("SFDOORS.DAT"));
  std::filesystem::remove(fixture.dir.Path() / "SFDOORS.DAT");
  fixture.dir.Write("door.cfg", "SF\r\n" + (fixture.dir.Path() / "drop").string() +
                                    "/\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
  return "drop/SFDOORS.DAT";
}

TEST(WriteFailuresOnDisk, TheDoorEndsWithTheErrorAndNoFileKeepsAPartRecord) {
  const PurchaseScript& card = PurchaseScripts()[0];
  // What the purchase writes when nothing fails.
  DoorOnDisk cleanRun;
  DoorFixture& clean = cleanRun.fixture;
  QueuePurchase(clean, card);
  const std::string sfDoorsBefore = clean.dir.Read("SFDOORS.DAT");
  ASSERT_EQ(clean.Run().exitCode, 0);
  const std::string orderLine = clean.dir.Read("ORDERS.TXT");
  const std::string sfDoorsAfter = clean.dir.Read("SFDOORS.DAT");
  ASSERT_NE(sfDoorsAfter, sfDoorsBefore);

  const WriteFailure cases[] = {
      {"the order line would pass the file-size limit",
       [](DoorFixture& f) {
         f.dir.Write("ORDERS.TXT", kEarlierOrders);
         return "SFDOORS.DAT";
       },
       [](DoorFixture&) { return LimitFileSize(kEarlierOrders.size() + 40); }, EFBIG, false, false},
      {"the order file is at the file-size limit",
       [](DoorFixture& f) {
         f.dir.Write("ORDERS.TXT", kEarlierOrders);
         return "SFDOORS.DAT";
       },
       [](DoorFixture&) { return LimitFileSize(kEarlierOrders.size()); }, EFBIG, false, false},
      {"the order file's directory is read-only",
       [](DoorFixture& f) {
         f.dir.Write("TALLYPAY.DAT",
                     ChargeConfigText(SampleItems(), "BYPASS", "orders/ORDERS.TXT"));
         return ReadOnlyDirectory(f.dir.Path() / "orders") ? "SFDOORS.DAT" : "";
       },
       [](DoorFixture& f) { return Refuses(f.dir.Path() / "orders"); }, 0, false, false},
      // Where only the directory is read-only, the file is rewritten in place instead.
      {"SFDOORS.DAT and its directory are read-only",
       [](DoorFixture& f) {
         const std::string where = OwnDropDirectory(f);
         const bool readOnlyFile = ::chmod((f.dir.Path() / where).c_str(), 0444) == 0;
         return readOnlyFile && ReadOnlyDirectory(f.dir.Path() / "drop") ? where : "";
       },
       [](DoorFixture& f) { return Refuses(f.dir.Path() / "drop"); }, 0, false, false},
      {"CHARGE.LOG would pass the file-size limit: order and upgrade stand",
       [](DoorFixture& f) {
         f.dir.Write("CHARGE.LOG", kEarlierLog);
         return "SFDOORS.DAT";
       },
       [](DoorFixture&) { return LimitFileSize(kEarlierLog.size() + 40); }, EFBIG, true, true},
  };
  for (const WriteFailure& c : cases) {
    SCOPED_TRACE(c.name);
    DoorOnDisk onDisk;
    DoorFixture& fixture = onDisk.fixture;
    QueuePurchase(fixture, card);
    const std::string sfDoorsName = c.arrange(fixture);
    ASSERT_FALSE(sfDoorsName.empty());
    const std::string ordersBefore = fixture.dir.Read("ORDERS.TXT");
    const bool hadLog = fixture.dir.Has("CHARGE.LOG");
    const std::string logBefore = fixture.dir.Read("CHARGE.LOG");

    const ChildEnd end = RunInChild([&] {
      if (!c.condition(fixture)) return kNoConditions;
      return fixture.Run().exitCode;
    });
    ASSERT_TRUE(end.exited) << "signal " << end.signal;
    if (end.code == kNoConditions) {
      ADD_FAILURE() << "this system cannot make the condition";
      continue;
    }
    EXPECT_EQ(end.code, c.exitCode);
    if (c.exitCode == 0) {
      EXPECT_NE(fixture.dir.Read("ERROR.LOG").find(" CANNOT BE WRITTEN: "), std::string::npos)
          << fixture.dir.Read("ERROR.LOG");
    }
    if (std::filesystem::is_regular_file(fixture.dir.Path() / "ORDERS.TXT")) {
      EXPECT_EQ(fixture.dir.Read("ORDERS.TXT"), ordersBefore + (c.orderWritten ? orderLine : ""));
    } else {
      EXPECT_FALSE(c.orderWritten);
    }
    EXPECT_EQ(fixture.dir.Read(sfDoorsName), c.accountUpgraded ? sfDoorsAfter : sfDoorsBefore);
    EXPECT_EQ(fixture.dir.Has("CHARGE.LOG"), hadLog);
    EXPECT_EQ(fixture.dir.Read("CHARGE.LOG"), logBefore);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(onDisk.dir.Path())) {
      EXPECT_EQ(entry.path().filename().string().find("SFDOORS.DAT."), std::string::npos)
          << "left beside: " << entry.path();
    }
  }
}

}  // namespace
}  // namespace tallypay::testing
