// Placeholder until the drop-file readers land: reads SFDOORS.DAT only.
#include "doorkit/drop_files.h"
#include "doorkit/host_text.h"
#include "platform/files.h"
namespace tallypay {
std::optional<BbsType> BbsTypeFromCode(std::string_view code) { if (UpperCase(code)=="SF") return BbsType::sf; return std::nullopt; }
// Resizing to five lines first makes the fixed indexes valid: a shorter file yields empty fields
// and lines after the fifth are ignored. An empty fifth line gives a locked rate of 0.
std::variant<DoorConfig, std::string> ParseDoorConfig(std::string_view bytes, std::string_view) {
  auto lines = SplitHostLines(bytes); lines.resize(5); DoorConfig c; c.bbsTypeCode=lines[0]; c.dropPath=lines[1]; c.bbsName=lines[2]; c.sysopName=lines[3]; c.lockedRate = lines[4].empty()?0:std::stoi(lines[4]); return c; }
// A number outside 0 to 15 gives nullopt, while text std::stoi cannot read gives 0: "7" gives 7,
// "16" gives nullopt.
std::optional<std::int16_t> ParseIrqParameter(std::string_view p) { try { int v = std::stoi(std::string(p)); if (v<0||v>15) return std::nullopt; return v;} catch(...) {return 0;} }
std::string WithSeparator(std::string_view d) { std::string s(d); if (s.empty()||s.back()!='/') s+='/'; return s; }
// The file name is appended directly, so dropPath must already end in a separator. A returned
// string is the failure message; nullopt means info was filled.
DropFailure ReadDropFile(BbsType, const DropDirectory& where, CallerInfo& info) {
  auto c = files::ReadAll(where.dropPath + "SFDOORS.DAT"); if (!c) return std::string("ERROR: SFDOORS.DAT not found!");
  auto l = SplitHostLines(*c); l.resize(34); info.userName = l[1]; info.baudRate = std::stol(l[4]); info.comPort = std::stoi(l[5]); info.timeLeft = std::stoi(l[6]); info.ansiGraphics = l[9]=="TRUE"; info.securityLevel = std::stoi(l[10]); return std::nullopt; }
}
