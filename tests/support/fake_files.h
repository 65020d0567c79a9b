// The door's files in memory, for in-process runs: regular files and directories, and the FIFOs
// and devices a careless set-up leaves under a file's name. A test can make any operation fail
// with an error number, have another node hold a record lock, and read back in a journal what
// was appended, written, flushed and renamed, in order.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/door_directory.h"

namespace tallypay::testing {

class FakeFiles final : public Files {
 public:
  enum class Kind { regular, directory, fifo, device };
  // The steps of the Files operations a fault can be put on. An append is open, lock, write,
  // flush, close; a replacement is create (the new file beside), write, flush, close, rename, or,
  // when create is refused (EACCES, EPERM), open, write and flush of the old file in place; a
  // read is open, then read.
  enum class Operation { open, read, list, lock, create, write, flush, close, rename };

  // ---- Laying files out and reading them back. Paths are taken as they are (made normal).
  // A regular file, and the directories above it.
  void Write(const std::filesystem::path& path, std::string_view bytes, unsigned mode = 0644);
  void MakeDirectory(const std::filesystem::path& path);
  // A FIFO or a device under the name: the door must neither read nor write it.
  void MakeSpecial(const std::filesystem::path& path, Kind kind);
  void Remove(const std::filesystem::path& path);
  // A file or directory without the owner's write bit (0200) refuses to be written, as one does
  // to a process without the right: no append to the file, no new file in the directory.
  void SetMode(const std::filesystem::path& path, unsigned mode);
  // The bytes of a regular file, or an empty text.
  [[nodiscard]] std::string Read(const std::filesystem::path& path) const;
  [[nodiscard]] bool Has(const std::filesystem::path& path) const;
  [[nodiscard]] std::optional<unsigned> Mode(const std::filesystem::path& path) const;
  // The names of a directory's own entries.
  [[nodiscard]] std::vector<std::string> Names(const std::filesystem::path& dir) const;

  // ---- Faults
  // Asked before every step: an error number makes the step fail with it, 0 lets it be.
  std::function<int(Operation, const std::filesystem::path&)> fault;
  // The step on that path fails with the error number (and the steps before keep theirs).
  void FailOn(Operation operation, const std::filesystem::path& path, int error);
  // Another process holds the record lock of the file, for ever.
  void HoldLock(const std::filesystem::path& path) { locks_.insert(Key(path)); }
  // Bytes one read of a file opened with OpenReader gives at most (0: as many as asked for).
  std::size_t readPiece = 0;

  // What was done to the files, in order: "append P", "flush P", "close P", "create P.new",
  // "write P.new", "rename P.new P"; a failed step is not written down.
  std::vector<std::string> journal;

  // ---- Files
  bool Exists(const std::filesystem::path& path) override;
  bool ReadableByOthers(const std::filesystem::path& path) override;
  // A regular file with its owner's execute bit.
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
  struct Entry {
    Kind kind = Kind::regular;
    std::string bytes;
    unsigned mode = 0644;
  };
  static std::string Key(const std::filesystem::path& path);
  [[nodiscard]] const Entry* Find(const std::string& key) const;
  // The fault asked for, or 0.
  int FaultOf(Operation operation, const std::string& key) const;
  // The regular file, or why it cannot be read.
  FileResult<const Entry*> OpenRegular(const std::string& key);
  void AddParents(const std::string& key);
  // Why a new file cannot be made beside key: its directory missing or refusing; or 0 and "".
  [[nodiscard]] std::pair<int, std::string> NewFileRefusal(const std::string& key) const;

  std::map<std::string, Entry> entries_;
  std::set<std::string> locks_;
  std::map<std::pair<Operation, std::string>, int> failures_;
};

// A directory of a FakeFiles, as the door fixture's tests lay it out.
class FakeDirectory final : public DoorDirectory {
 public:
  FakeDirectory(FakeFiles& files, std::filesystem::path path);
  [[nodiscard]] const std::filesystem::path& Path() const override { return path_; }
  std::filesystem::path Write(std::string_view name, std::string_view bytes) const override;
  [[nodiscard]] std::string Read(std::string_view name) const override;
  [[nodiscard]] bool Has(std::string_view name) const override;
  [[nodiscard]] std::vector<std::string> Names() const override;

 private:
  FakeFiles& files_;
  std::filesystem::path path_;
};

}  // namespace tallypay::testing
