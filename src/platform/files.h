// Files by name. Failures after a file was opened throw IoFailure with the error number.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/io_failure.h"

namespace tallypay::files {

// The whole file, or nothing when it cannot be opened.
[[nodiscard]] std::optional<std::string> ReadAll(const std::filesystem::path& path);

// At most size bytes from offset (fewer at the end of the file), or nothing when it cannot be
// opened.
[[nodiscard]] std::optional<std::string> ReadAt(const std::filesystem::path& path,
                                                std::uint64_t offset, std::size_t size);

// True when the file can be opened for reading and closed again.
[[nodiscard]] bool Exists(const std::filesystem::path& path);

// The file named name in dir: the exact name when it exists, else the first entry whose name
// matches ignoring case, else the exact name (which then does not exist).
[[nodiscard]] std::filesystem::path Locate(const std::filesystem::path& dir, std::string_view name);

enum class Privacy { shared, ownerOnly };

// Another node holds the lock only for the moment of its own append; ten seconds is far beyond
// that.
inline constexpr std::chrono::milliseconds kLockPatience{10000};

// Appends bytes with one write under a POSIX record lock, creating the file when missing and
// never truncating it, and flushes them to disk before returning. A lock that another process
// still holds after patience is a failure (the error number of the last attempt).
void AppendRecord(const std::filesystem::path& path, std::string_view bytes, Privacy privacy,
                  std::chrono::milliseconds patience = kLockPatience);

// Writes the whole file anew beside the old one and renames it over, flushed, keeping the old
// file's permissions: a crash leaves the old file or the new one, never a mix.
void ReplaceWhole(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tallypay::files
