// Any drop file of any of the eight formats, chosen by the first byte. PCBOARD.SYS and USERS take
// the two halves of the rest, read as the door reads them.
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "doorkit/drop_files.h"
#include "support/fake_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tallypay;
  if (size == 0) return 0;
  constexpr BbsType kTypes[] = {BbsType::gap, BbsType::pcb,    BbsType::sf,   BbsType::rbbs,
                                BbsType::wc,  BbsType::tribbs, BbsType::wwiv, BbsType::door32};
  const BbsType type = kTypes[data[0] % std::size(kTypes)];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  CallerInfo info;
  if (type == BbsType::pcb) {
    testing::FakeFiles files;
    files.Write("/drop/PCBOARD.SYS", rest.substr(0, rest.size() / 2));
    files.Write("/drop/USERS", rest.substr(rest.size() / 2));
    const Result<CallerInfo> read = ReadDropPcboard(files, DropDirectory{"/", "/drop/"}, info);
    if (read) info = *read;
  } else if (const Result<CallerInfo, std::size_t> parsed = ParseTextDropFile(type, rest, info)) {
    info = *parsed;
  }
  if (info.userName.Size() > 255 || info.location.Size() > 255) std::abort();
  return 0;
}
