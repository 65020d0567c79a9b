// Files on POSIX: opened without blocking, only regular files read or written, reads bounded,
// appends under a record lock flushed to disk, whole-file replacement by rename.
#pragma once

#include <functional>

#include "platform/files.h"

namespace tallypay {

class PosixFiles final : public Files {
 public:
  // stopWaiting: asked while a record lock is waited for; true ends the wait at once (the door
  // has been told to end).
  explicit PosixFiles(std::function<bool()> stopWaiting = {});

  bool Exists(const std::filesystem::path& path) override;
  bool ReadableByOthers(const std::filesystem::path& path) override;
  bool Executable(const std::filesystem::path& path) override;
  std::vector<std::string> List(const std::filesystem::path& dir) override;
  FileResult<std::string> ReadWhole(const std::filesystem::path& path, std::size_t limit) override;
  FileResult<std::string> ReadAt(const std::filesystem::path& path, std::uint64_t offset,
                                 std::size_t size) override;
  FileResult<std::unique_ptr<FileReader>> OpenReader(const std::filesystem::path& path) override;
  void AppendRecord(const std::filesystem::path& path, std::string_view bytes, Privacy privacy,
                    std::chrono::milliseconds patience = kLockPatience) override;
  void ReplaceWhole(const std::filesystem::path& path, std::string_view bytes) override;
  Result<void, FileFault> CreateNew(const std::filesystem::path& path, std::string_view bytes,
                                    Privacy privacy) override;
  Result<void, FileFault> CanAppend(const std::filesystem::path& path) override;
  Result<void, FileFault> CanReplace(const std::filesystem::path& path) override;

 private:
  std::function<bool()> stopWaiting_;
};

}  // namespace tallypay
