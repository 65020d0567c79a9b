// Any file of a door directory under the set-up check: the first byte chooses which one the rest
// becomes (the door configuration, TALLYPAY.DAT, SFDOORS.DAT, a drop file, MAIN.ANS or
// EXTEND.ASC), the other files being sound. The check writes nothing, and every finding names a
// file and says something.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "check/setup_check.h"
#include "support/door_fixture.h"
#include "support/fake_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tallypay;
  if (size == 0) return 0;
  testing::FakeFiles files;
  files.readPiece = 1 + data[0] % 97;
  files.Write("/door/door.cfg", "GAP\r\n/door\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
  files.Write("/door/SFDOORS.DAT", testing::JoinCrLf(testing::SfDoorsLines({})));
  files.Write("/door/DOOR.SYS", "COM1:\r\n9600\r\n");
  files.Write("/door/TALLYPAY.DAT", testing::ChargeConfigText(testing::SampleItems()));
  files.Write("/door/MAIN.ANS", "\x1b[2JMain\r\n");

  constexpr const char* kTargets[] = {"door.cfg", "TALLYPAY.DAT", "SFDOORS.DAT",
                                      "DOOR.SYS", "MAIN.ANS",     "EXTEND.ASC"};
  const std::string target = kTargets[data[0] % 6];
  files.Write("/door/" + target,
              std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  files.journal.clear();

  const DoorSettings settings = ReadDoorSettings({});
  const Findings findings = RunSetupCheck({files, "/door", "door.cfg", settings});
  if (!files.journal.empty()) std::abort();
  for (const Finding& finding : findings.All()) {
    if (finding.file.empty() || finding.text.empty()) std::abort();
  }
  return 0;
}
