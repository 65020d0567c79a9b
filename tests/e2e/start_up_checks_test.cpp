// The real binary in a door directory it cannot write: it ends at start-up, before the caller is
// offered anything to type, with the ERROR.LOG line (or, when ERROR.LOG cannot take it either,
// the message on stderr) and exit code 0. Meaningful as root too: a directory without a single
// write bit is taken as read-only whoever runs the door.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/door_fixture.h"
#include "support/pty_harness.h"
#include "support/sf_call.h"

namespace tallypay::testing {
namespace {

// The door's files, the door directory then made read-only. ERROR.LOG is there, writable, or a
// directory stands in its place (which root cannot append to either).
void ReadOnlyDoorDirectory(DoorProcess& door, bool writableErrorLog) {
  WriteSfCall(door, SfDoorsFields{.baudRate = 38400, .comPort = 1});
  if (writableErrorLog) {
    door.Dir().Write("ERROR.LOG", "");
  } else {
    std::filesystem::create_directory(door.Dir().Path() / "ERROR.LOG");
  }
  ASSERT_EQ(::chmod(door.Dir().Path().c_str(), 0555), 0);
}

// Runs the door until it ends, the caller's terminal answering the probes and typing nothing.
std::string RunToTheEnd(DoorProcess& door) {
  door.SetEnv("TALLYPAY_CONSOLE", "none");
  Peer& caller = door.UsePtyLink();
  door.Start({"door.cfg"});
  EXPECT_TRUE(caller.WaitFor("\x1b[6n")) << door.Stderr();
  EXPECT_TRUE(caller.Send("\x1b[1;1R"));
  const auto status = door.WaitExit();
  EXPECT_TRUE(status && status->Exited(0)) << door.Stderr();
  caller.Drain();
  ::chmod(door.Dir().Path().c_str(), 0755);
  return caller.Received();
}

TEST(StartUpChecksOnDisk, AReadOnlyDoorDirectoryEndsTheDoorWithTheErrorLogLine) {
  DoorProcess door(TALLYPAY_BINARY);
  ReadOnlyDoorDirectory(door, true);
  const std::string caller = RunToTheEnd(door);
  EXPECT_EQ(caller.find("Commands ["), std::string::npos) << caller;
  const std::string log = door.Dir().Read("ERROR.LOG");
  EXPECT_NE(log.find(": ORDER FILE ORDERS.TXT CANNOT BE WRITTEN: its directory " +
                     door.Dir().Path().string() + " takes no new file: "),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find('\n'), log.size() - 1) << "one line";
  EXPECT_FALSE(door.Dir().Has("ORDERS.TXT"));
}

TEST(StartUpChecksOnDisk, WithoutAWritableErrorLogTheMessageGoesToStderr) {
  DoorProcess door(TALLYPAY_BINARY);
  ReadOnlyDoorDirectory(door, false);
  const std::string caller = RunToTheEnd(door);
  EXPECT_EQ(caller.find("Commands ["), std::string::npos) << caller;
  EXPECT_EQ(caller.find("ORDERS.TXT"), std::string::npos) << "never the caller's";
  EXPECT_NE(door.Stderr().find("ORDER FILE ORDERS.TXT CANNOT BE WRITTEN"), std::string::npos)
      << door.Stderr();
  EXPECT_TRUE(std::filesystem::is_empty(door.Dir().Path() / "ERROR.LOG"));
}

}  // namespace
}  // namespace tallypay::testing
