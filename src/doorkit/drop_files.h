// The readers of the seven host drop files: each finds its file in the configured drop-file
// directory and fills CallerInfo from the lines or byte offsets that host writes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "doorkit/caller_info.h"
#include "doorkit/door_config.h"

namespace tallypay {

struct DropDirectory {
  std::filesystem::path workDir;  // the door's directory; a relative dropPath starts here
  std::string dropPath;           // as configured, ending in "/"; shown in capitals in messages
};

// The message to end the door with when the read failed; nothing when CallerInfo was filled.
// On a failure CallerInfo is left as it was.
using DropFailure = std::optional<std::string>;

[[nodiscard]] DropFailure ReadDropDoorSys(const DropDirectory& where, CallerInfo& info);
[[nodiscard]] DropFailure ReadDropPcboard(const DropDirectory& where, CallerInfo& info);
[[nodiscard]] DropFailure ReadDropSfdoors(const DropDirectory& where, CallerInfo& info);
[[nodiscard]] DropFailure ReadDropDorinfo(const DropDirectory& where, CallerInfo& info);
[[nodiscard]] DropFailure ReadDropCallinfo(const DropDirectory& where, CallerInfo& info);
[[nodiscard]] DropFailure ReadDropTribbs(const DropDirectory& where, CallerInfo& info);
[[nodiscard]] DropFailure ReadDropChain(const DropDirectory& where, CallerInfo& info);

// The reader of the host kind.
[[nodiscard]] DropFailure ReadDropFile(BbsType type, const DropDirectory& where, CallerInfo& info);

// True when the name is not empty and the file can be opened and closed again.
[[nodiscard]] bool FileExists(const std::filesystem::path& path);

}  // namespace tallypay
