#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include "text/text.h"
namespace tallypay {
enum class BbsType { gap, pcb, sf, rbbs, wc, tribbs, wwiv };
std::optional<BbsType> BbsTypeFromCode(std::string_view code);
struct DoorConfig { LongText bbsTypeCode; LongText dropPath; LongText bbsName; LongText sysopName; std::int32_t lockedRate = 0; };
std::variant<DoorConfig, std::string> ParseDoorConfig(std::string_view bytes, std::string_view parameter1);
std::optional<std::int16_t> ParseIrqParameter(std::string_view parameter);
std::string WithSeparator(std::string_view dropPath);
}
