// What --check can see of Magicka's configuration: Magicka keeps each node's drop files in
// node<N>/ of its directory, its settings in config/bbs.ini there (as installed), and a security
// level's settings in s<level>.ini of the "Config Path" that bbs.ini names.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tallypay {

// The "Config Path" of bbs.ini's [paths] section (names compared ignoring case, "=" or ":"
// between name and value, blanks around both and a ";" comment after a blank ignored, as
// Magicka's INI reader takes them); nothing when bbs.ini has none.
[[nodiscard]] std::optional<std::string> MagickaConfigPath(std::string_view bbsIni);

// Magicka's directory when the drop-file directory is one of its node directories (node<N>);
// nothing otherwise.
[[nodiscard]] std::optional<std::filesystem::path> MagickaDirectoryOf(
    const std::filesystem::path& dropDirectory);

}  // namespace tallypay
