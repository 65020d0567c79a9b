// The drop files of today's Linux hosts, as each writes them for a door, and the caller's link
// the door asks for from each when TALLYPAY_LINK is unset.
#include <gtest/gtest.h>

#include "support/door_fixture.h"

namespace tallypay::testing {
namespace {

std::string Lines(std::initializer_list<std::string_view> lines, std::string_view end) {
  std::string bytes;
  for (const std::string_view line : lines) {
    bytes += line;
    bytes += end;
  }
  return bytes;
}

struct HostCase {
  const char* host;
  const char* file;  // the name the host gives it
  std::string bytes;
  // The link asked for: the standard streams, or DOOR32.SYS's descriptor.
  bool standardStreams;
  std::optional<std::int64_t> handle;
};

TEST(HostDropFiles, Door32LinkOfEachHost) {
  const HostCase cases[] = {
      {"Synchronet, standard I/O", "DOOR32.SYS",
       Lines({"0", "-1", "115200", "Synchronet BBS for Linux  Version 3.20c", "7", "John Doe",
              "JOHNNY", "50", "45", "1", "3"},
             "\n"),
       true, -1},
      {"Synchronet, socket", "DOOR32.SYS",
       Lines({"2", "5", "115200", "Synchronet BBS for Linux  Version 3.20c", "7", "John Doe",
              "JOHNNY", "50", "45", "1", "3"},
             "\n"),
       false, 5},
      {"ENiGMA, stdio", "door32.sys",
       Lines({"0", "0", "115200", "Harbor Lights BBS", "7", "John Doe", "JOHNNY", "30", "546", "1",
              "2"},
             "\r\n"),
       true, 0},
      {"ENiGMA, socket comm type", "door32.sys",
       Lines({"2", "-1", "115200", "Harbor Lights BBS", "7", "John Doe", "JOHNNY", "30", "546", "1",
              "2"},
             "\r\n"),
       true, -1},
      // Its stdio mode: the caller is on the pseudo-terminal, whatever socket line 2 names.
      {"WWIV", "door32.sys",
       Lines({"0", "9", "38400", "WWIV 5.9.0.3673", "7", "John Doe", "JOHNNY", "50", "2700", "1",
              "1"},
             "\n"),
       true, 9},
      {"Mystic", "door32.sys",
       Lines({"2", "0", "38400", "Mystic 1.10", "7", "John Doe", "JOHNNY", "20", "60", "1", "1"},
             "\n"),
       false, 0},
      {"Magicka", "door32.sys",
       Lines({"2", "6", "38400", "Magicka 0.15", "7", "John Doe", "JOHNNY", "10", "30", "1", "4"},
             "\r\n"),
       false, 6},
  };
  for (const HostCase& c : cases) {
    SCOPED_TRACE(c.host);
    DoorFixture fixture;
    fixture.WriteDoorConfig("DOOR32");
    fixture.dir.Write(c.file, c.bytes);
    std::string firstName;
    const DoorRun run =
        fixture.RunKit([&](Door& door) { firstName = door.Caller().userFirstName.Str(); });
    EXPECT_EQ(run.exitCode, 0) << ScreenText(run.screen);
    ASSERT_EQ(fixture.links.opens, 1);
    const LinkRequest& asked = fixture.links.lastRequest;
    EXPECT_TRUE(asked.door32);
    EXPECT_EQ(asked.standardStreams, c.standardStreams);
    EXPECT_EQ(asked.door32Handle, c.handle);
    EXPECT_EQ(firstName, "John");
  }
}

}  // namespace
}  // namespace tallypay::testing
