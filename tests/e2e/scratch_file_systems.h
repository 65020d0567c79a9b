// The two file systems the file operations run on, each as a scratch directory laid out the same
// way and operated on as the door's user: the real one (in a child process, as an unprivileged
// user when the tests run as root) and the tests' in memory (with that user's identity). What an
// operation did comes back as an Outcome, so that one test judges both alike.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "support/child_process.h"
#include "support/fake_files.h"

namespace tallypay::testing {

// What one file operation did.
struct Outcome {
  enum class Kind { done, failed, thrown };
  Kind kind = Kind::done;
  FileFaultKind fault = FileFaultKind::notOpened;  // when failed
  int error = 0;                                   // when failed or thrown
  std::string detail;                              // when failed or thrown
  std::string value;                               // what it gave: bytes read, names
  FileIdentity identity;                           // of a file read for its rewrite
};
std::ostream& operator<<(std::ostream& out, const Outcome& outcome);

[[nodiscard]] Outcome Done(std::string value = {});
[[nodiscard]] Outcome Failed(FileFaultKind fault, int error, std::string detail);
[[nodiscard]] Outcome Thrown(int error, std::string detail);
[[nodiscard]] Outcome Of(const Result<void, FileFault>& result);
[[nodiscard]] Outcome Of(const FileResult<std::string>& result);
[[nodiscard]] Outcome Of(const FileResult<FileContent>& result);

using FileOperation = std::function<Outcome(Files&)>;

// The user the operations run as (never root: an unprivileged user when the tests run as root),
// another user who owns nothing of the door's, and whether files can be given to that other user
// here (only root can).
struct Users {
  std::uint32_t door;
  std::uint32_t doorGroup;
  std::uint32_t stranger;
  std::uint32_t strangerGroup;
  bool strangersHere;
};
[[nodiscard]] const Users& ScratchUsers();

class ScratchFileSystem {
 public:
  virtual ~ScratchFileSystem() = default;
  [[nodiscard]] virtual std::filesystem::path Path(std::string_view relative) const = 0;
  // Laid out as the door's user's, with exactly the mode given.
  virtual void Write(std::string_view relative, std::string_view bytes, unsigned mode = 0644) = 0;
  virtual void MakeDirectory(std::string_view relative, unsigned mode = 0755) = 0;
  virtual void MakeFifo(std::string_view relative) = 0;
  virtual void MakeLink(std::string_view relative, std::string_view target) = 0;
  virtual void MakeHardLink(std::string_view existing, std::string_view relative) = 0;
  virtual void Rename(std::string_view from, std::string_view to) = 0;
  virtual void Remove(std::string_view relative) = 0;
  virtual void SetMode(std::string_view relative, unsigned mode) = 0;
  // The entry itself (a link, not what it names).
  virtual void SetOwner(std::string_view relative, std::uint32_t owner, std::uint32_t group) = 0;
  [[nodiscard]] virtual std::string Read(std::string_view relative) const = 0;
  [[nodiscard]] virtual std::optional<FileStatus> Status(std::string_view relative) const = 0;
  // Sorted.
  [[nodiscard]] virtual std::vector<std::string> Names(std::string_view relative) const = 0;
  // Another process holds the record lock of the file until the scratch goes.
  virtual void HoldLock(std::string_view relative) = 0;
  // Files may grow to at most this many bytes (RLIMIT_FSIZE) in the operations from now on.
  virtual void LimitFileSize(std::uint64_t bytes) = 0;
  // The operation, run as the door's user; privileged: as root (only where the tests run as
  // root).
  virtual Outcome Run(const FileOperation& operation, bool privileged = false) = 0;
};

class OnDisk final : public ScratchFileSystem {
 public:
  OnDisk();
  ~OnDisk() override;
  std::filesystem::path Path(std::string_view relative) const override;
  void Write(std::string_view relative, std::string_view bytes, unsigned mode = 0644) override;
  void MakeDirectory(std::string_view relative, unsigned mode = 0755) override;
  void MakeFifo(std::string_view relative) override;
  void MakeLink(std::string_view relative, std::string_view target) override;
  void MakeHardLink(std::string_view existing, std::string_view relative) override;
  void Rename(std::string_view from, std::string_view to) override;
  void Remove(std::string_view relative) override;
  void SetMode(std::string_view relative, unsigned mode) override;
  void SetOwner(std::string_view relative, std::uint32_t owner, std::uint32_t group) override;
  std::string Read(std::string_view relative) const override;
  std::optional<FileStatus> Status(std::string_view relative) const override;
  std::vector<std::string> Names(std::string_view relative) const override;
  void HoldLock(std::string_view relative) override;
  void LimitFileSize(std::uint64_t bytes) override { sizeLimit_ = bytes; }
  Outcome Run(const FileOperation& operation, bool privileged = false) override;

 private:
  void GiveToDoor(const std::filesystem::path& path) const;
  std::filesystem::path root_;
  std::vector<std::unique_ptr<LockHolder>> locks_;
  std::optional<std::uint64_t> sizeLimit_;
};

class InMemory final : public ScratchFileSystem {
 public:
  InMemory();
  std::filesystem::path Path(std::string_view relative) const override;
  void Write(std::string_view relative, std::string_view bytes, unsigned mode = 0644) override;
  void MakeDirectory(std::string_view relative, unsigned mode = 0755) override;
  void MakeFifo(std::string_view relative) override;
  void MakeLink(std::string_view relative, std::string_view target) override;
  void MakeHardLink(std::string_view existing, std::string_view relative) override;
  void Rename(std::string_view from, std::string_view to) override;
  void Remove(std::string_view relative) override;
  void SetMode(std::string_view relative, unsigned mode) override;
  void SetOwner(std::string_view relative, std::uint32_t owner, std::uint32_t group) override;
  std::string Read(std::string_view relative) const override;
  std::optional<FileStatus> Status(std::string_view relative) const override;
  std::vector<std::string> Names(std::string_view relative) const override;
  void HoldLock(std::string_view relative) override;
  void LimitFileSize(std::uint64_t bytes) override { files_.sizeLimit = bytes; }
  Outcome Run(const FileOperation& operation, bool privileged = false) override;

 private:
  FakeFiles files_;
};

}  // namespace tallypay::testing
