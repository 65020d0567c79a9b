// Any drop file of any of the seven formats, chosen by the first byte. PCBOARD.SYS and USERS take
// the two halves of the rest.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "doorkit/drop_files.h"
#include "support/temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tallypay;
  if (size == 0) return 0;
  static const testing::TempDir dir;
  constexpr BbsType kTypes[] = {BbsType::gap, BbsType::pcb,    BbsType::sf,  BbsType::rbbs,
                                BbsType::wc,  BbsType::tribbs, BbsType::wwiv};
  constexpr const char* kNames[] = {"DOOR.SYS",     "PCBOARD.SYS", "SFDOORS.DAT", "DORINFO1.DEF",
                                    "CALLINFO.BBS", "TRIBBS.SYS",  "CHAIN.TXT"};
  const std::size_t which = data[0] % 7;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (kTypes[which] == BbsType::pcb) {
    dir.Write("PCBOARD.SYS", rest.substr(0, rest.size() / 2));
    dir.Write("USERS", rest.substr(rest.size() / 2));
  } else {
    dir.Write(kNames[which], rest);
  }
  CallerInfo info;
  (void)ReadDropFile(kTypes[which], DropDirectory{dir.Path(), dir.Path().string() + "/"}, info);
  if (info.userName.Size() > 255 || info.location.Size() > 255) std::abort();
  return 0;
}
