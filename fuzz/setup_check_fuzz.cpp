// Any file of a door directory under the set-up check: the first byte chooses which one the rest
// becomes (the door configuration, TALLYPAY.DAT, SFDOORS.DAT, a drop file, MAIN.ANS, EXTEND.ASC
// or the bbs.ini of a Magicka whose node directory is the drop-file directory), the other files
// being sound. The check writes nothing, and every finding names a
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
  files.Write("/door/door.cfg", "GAP\r\n/bbs/node1\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
  files.Write("/bbs/node1/SFDOORS.DAT", testing::JoinCrLf(testing::SfDoorsLines({})));
  files.Write("/bbs/node1/DOOR.SYS", "COM1:\r\n9600\r\n");
  files.Write("/bbs/config/bbs.ini", "[paths]\r\nConfig Path = /bbs/config\r\n");
  files.Write("/bbs/config/s10.ini", "[main]\r\ntime per day = 240\r\n");
  files.Write("/door/TALLYPAY.DAT", testing::ChargeConfigText(testing::SampleItems()));
  files.Write("/door/MAIN.ANS", "\x1b[2JMain\r\n");

  constexpr const char* kTargets[] = {
      "/door/door.cfg", "/door/TALLYPAY.DAT", "/bbs/node1/SFDOORS.DAT", "/bbs/node1/DOOR.SYS",
      "/door/MAIN.ANS", "/door/EXTEND.ASC",   "/bbs/config/bbs.ini"};
  const std::string target = kTargets[data[0] % 7];
  files.Write(target, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  files.journal.clear();

  const DoorSettings settings = ReadDoorSettings({});
  const Findings findings = RunSetupCheck({files, "/door", "door.cfg", settings});
  if (!files.journal.empty()) std::abort();
  for (const Finding& finding : findings.All()) {
    if (finding.file.empty() || finding.text.empty()) std::abort();
  }
  return 0;
}
