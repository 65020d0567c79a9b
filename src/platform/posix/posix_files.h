// Files on POSIX: the primitives the file operations stand on, as system calls relative to an
// open directory, every open non-blocking and without a controlling terminal.
#pragma once

#include <functional>

#include "platform/files.h"

namespace tallypay {

class PosixFiles final : public Files {
 public:
  // stopWaiting: asked while a record lock is waited for; true ends the wait at once (the door
  // has been told to end).
  explicit PosixFiles(std::function<bool()> stopWaiting = {});

 protected:
  SystemResult<std::unique_ptr<Handle>> OpenAt(const Handle* at, const std::filesystem::path& name,
                                               const OpenRequest& request) override;
  SystemResult<FileStatus> StatusAt(const Handle* at, const std::filesystem::path& name,
                                    Links links) override;
  SystemResult<std::string> LinkTargetAt(const Handle* at,
                                         const std::filesystem::path& name) override;
  SystemResult<void> RenameAt(const Handle& directory, const std::string& from,
                              const std::string& to) override;
  SystemResult<void> UnlinkAt(const Handle& directory, const std::string& name) override;
  SystemResult<std::vector<std::string>> NamesAt(const Handle& directory) override;
  SystemResult<Beside> CreateBesideAt(const Handle& directory, const std::string& name) override;
  SystemResult<void> MayAccess(const std::filesystem::path& path, Want want) override;
  bool ReadOnlyVolume(const std::filesystem::path& path) override;
  ProcessUser User() override;
  unsigned CreationMask() override;

 private:
  std::function<bool()> stopWaiting_;
};

}  // namespace tallypay
