#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include "doorkit/caller_info.h"
#include "doorkit/door_config.h"
namespace tallypay {
struct DropDirectory { std::filesystem::path workDir; std::string dropPath; };
using DropFailure = std::optional<std::string>;
DropFailure ReadDropFile(BbsType type, const DropDirectory& where, CallerInfo& info);
}
