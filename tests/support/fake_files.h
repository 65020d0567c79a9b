// The door's files in memory, for in-process runs: the primitives of a file system (directories of
// names bound to files, so that a rename, a hard link or a symbolic link behave as on disk; owners,
// modes and a user the door runs as), under the same file operations as the real one. A test can
// make any step fail with an error number, have another node hold a record lock, limit the size
// files may grow to, and read back in a journal what was created, written, flushed and renamed,
// in order.
#pragma once

#include <cstddef>
#include <cstdint>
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
  // The steps a fault can be put on: opening a file (a directory opens whatever the faults;
  // create: opening a new file that must not exist, or a replacement beside its file), reading,
  // listing a directory, taking a record lock, writing, flushing, closing, renaming a replacement
  // over its file, giving a replacement its file's owner. The faults of a replacement beside its
  // file are put on that file's name.
  enum class Operation { open, read, list, lock, create, write, flush, close, rename, own };

  // An empty file system: "/" alone.
  FakeFiles();

  // ---- Laying files out and reading them back, as the test sees them: no permission is asked,
  // a link under the name itself is replaced, not followed. Relative names start at "/".
  // A regular file (the same file, rewritten, when one is there), and the directories above it.
  void Write(const std::filesystem::path& path, std::string_view bytes, unsigned mode = 0644);
  void MakeDirectory(const std::filesystem::path& path);
  // A FIFO or a device under the name: the door must neither read nor write it.
  void MakeSpecial(const std::filesystem::path& path, Kind kind);
  // A symbolic link holding target.
  void MakeLink(const std::filesystem::path& path, std::string_view target);
  // Another name for an existing file.
  void MakeHardLink(const std::filesystem::path& existing, const std::filesystem::path& path);
  void Remove(const std::filesystem::path& path);
  // Moves the entry to another name, replacing what stood there (a link itself).
  void Rename(const std::filesystem::path& from, const std::filesystem::path& to);
  void SetMode(const std::filesystem::path& path, unsigned mode);
  void SetOwner(const std::filesystem::path& path, std::uint32_t owner, std::uint32_t group);
  // The bytes of a regular file (through links), or an empty text.
  [[nodiscard]] std::string Read(const std::filesystem::path& path) const;
  [[nodiscard]] bool Has(const std::filesystem::path& path) const;
  [[nodiscard]] std::optional<unsigned> Mode(const std::filesystem::path& path) const;
  // What stands under the name, a link itself.
  [[nodiscard]] std::optional<FileStatus> StatusOf(const std::filesystem::path& path) const;
  // The names of a directory's own entries.
  [[nodiscard]] std::vector<std::string> Names(const std::filesystem::path& dir) const;

  // The user the door runs as, who owns what is laid out; and what the umask takes away.
  ProcessUser user{1000, 1000, {}};
  unsigned creationMask = 022;

  // ---- Faults
  // Asked before every step: an error number makes the step fail with it (a failed write writes
  // nothing), 0 lets it be.
  std::function<int(Operation, const std::filesystem::path&)> fault;
  // The step on that path fails with the error number (and the steps before keep theirs).
  void FailOn(Operation operation, const std::filesystem::path& path, int error);
  // Another process holds the record lock of the file, for ever.
  void HoldLock(const std::filesystem::path& path) { locks_.insert(Key(path)); }
  // Bytes one read of a file opened with OpenReader gives at most (0: as many as asked for).
  std::size_t readPiece = 0;
  // As a file-size limit (RLIMIT_FSIZE): a write reaching past it writes what fits, and the next
  // fails with EFBIG.
  std::optional<std::uint64_t> sizeLimit;

  // What was done to the files, in order: "create P" (a new file that must not exist, or a
  // replacement beside its file), "append P", "write P", "flush P" (a directory too: its
  // entries), "close P" (a file written), "rename P.tallypay-000001 P"; a failed step is not
  // written down.
  std::vector<std::string> journal;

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
  bool ReadOnlyVolume(const std::filesystem::path&) override { return false; }
  ProcessUser User() override { return user; }
  unsigned CreationMask() override { return creationMask; }

 private:
  class FakeHandle;
  enum class Type { regular, directory, fifo, device, link };
  struct Node {
    Type type = Type::regular;
    std::string bytes;  // a regular file's, or a link's target
    unsigned mode = 0644;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint64_t links = 0;
    std::map<std::string, std::uint64_t> entries;  // a directory's
    std::uint64_t parent = 0;                      // a directory's
  };
  // Where a name leads: the directory it is in, its last component, and the file, if any.
  struct Lookup {
    std::uint64_t directory = 0;
    std::string leaf;
    std::optional<std::uint64_t> node;
  };

  static std::string Key(const std::filesystem::path& path);
  static std::string KeyAt(const Handle* at, const std::filesystem::path& name);
  int FaultOf(Operation operation, const std::string& key) const;
  // checked: as the door's user, who must be let through each directory.
  SystemResult<Lookup> Walk(std::uint64_t start, const std::filesystem::path& path, bool followLast,
                            bool checked) const;
  [[nodiscard]] std::optional<Lookup> Find(const std::filesystem::path& path,
                                           bool followLast) const;
  [[nodiscard]] bool Permits(const Node& node, unsigned want) const;
  std::uint64_t NewNode(Node node);
  // The directory above path, made with every one above it; the last component.
  std::pair<std::uint64_t, std::string> Prepare(const std::filesystem::path& path);
  void Bind(std::uint64_t directory, const std::string& name, std::uint64_t node);
  void Unbind(std::uint64_t directory, const std::string& name);
  FileStatus StatusOfNode(std::uint64_t id) const;

  std::map<std::uint64_t, Node> nodes_;
  std::uint64_t root_ = 0;
  std::uint64_t nextNode_ = 1;
  std::uint64_t besideCount_ = 0;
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
