#include "support/demo_call.h"

#include <fstream>
#include <sstream>

namespace tallypay::testing {

void SetUpDemoCall(DoorFixture& fixture, const std::filesystem::path& demo) {
  for (const auto& entry : std::filesystem::directory_iterator(demo)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    fixture.dir.Write(entry.path().filename().string(), bytes.str());
  }
  fixture.WriteDoorConfig("SF");
  fixture.WriteSfDoors(SfDoorsFields{.userName = "Jane Caller", .baudRate = 38400, .comPort = 1});
  fixture.link.answerAnsi = true;
}

const std::vector<std::string>& DemoCardEntriesToTheReview() {
  static const std::vector<std::string> keys = {"1", " ",
                                                "v", "4111-1111-1111-1111\r",
                                                "y", "0539",
                                                "y", "JANE CALLER\r",
                                                "y", "12 Elm Street\r",
                                                "y", "WILMINGTON\r",
                                                "y", "nc",
                                                "y", "28401\r",
                                                "y", "usa\r",
                                                "y", "9105550123",
                                                "y"};
  return keys;
}

}  // namespace tallypay::testing
