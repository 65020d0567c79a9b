// The files the door reads: how much of each it takes at most, and the end of the door when one
// that opened cannot be read.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "platform/files.h"

namespace tallypay {

// Sysops and hosts write these files a few hundred bytes long. One past its limit is something
// else under the file's name (a device, a log, a disk image) and is refused unread.
inline constexpr std::size_t kTextFileLimit = 64 * 1024;  // door configuration, text drop files,
                                                          // SFDOORS.DAT
inline constexpr std::size_t kChargeConfigLimit = 1024 * 1024;  // TALLYPAY.DAT
// Screen files are shown a piece of this size at a time, whatever their length.
inline constexpr std::size_t kScreenFilePiece = 16 * 1024;

// A path as configured (the order file, the drop-file directory, a key): relative to the door's
// directory, used as written.
[[nodiscard]] std::filesystem::path ConfiguredPath(const std::filesystem::path& workDir,
                                                   std::string_view path);

}  // namespace tallypay
