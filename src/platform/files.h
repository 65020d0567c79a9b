// Files by name, as the door uses them: reads that never block and never take more than a bound,
// a screen file read piece by piece, appends of one record under a lock, and whole-file
// replacement that never writes through a link swapped in. Reads report their failures as
// results; a write that fails after its file was opened throws IoFailure with the error number.
// The operations are built once, here, on a few primitives each file system gives (the real one
// and the tests' in memory), so that both keep the one policy.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io_failure.h"
#include "text/result.h"

namespace tallypay {

// Why a read gave nothing, or a file could not be written. A FIFO, a device or a directory is
// never read: reading it could block for ever or never end. The last four are the refusals of a
// rewrite: the file there now is not one the door may write over.
enum class FileFaultKind {
  notOpened,
  notRegular,
  tooLarge,
  readFailed,
  notWritable,
  notTheFileRead,  // another file (or none) stands under the name than the one read before
  untrustedLink,   // a symbolic link neither this process's user nor the directory's owner made
  hardLinked,      // the file has other names, which a rewrite would change too
  foreignOwner,    // the file belongs to neither this process's user nor its own reader
};

struct FileFault {
  FileFaultKind kind = FileFaultKind::notOpened;
  int error = 0;       // errno, or the nearest one (EISDIR, EINVAL, EFBIG) for a refused file
  std::string detail;  // what failed, for a one-line report
};

template <typename T>
using FileResult = Result<T, FileFault>;

// What a primitive of a file system gives: the value, or the errno the system answered.
template <typename T>
using SystemResult = Result<T, int>;

enum class FileType { regular, directory, link, fifo, characterDevice, blockDevice, socket, other };

struct FileStatus {
  FileType type = FileType::other;
  unsigned mode = 0;  // the permission bits (07777)
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t links = 0;  // names the file has
  std::uint64_t size = 0;
};

// Which file a read found: the same device and inode are the same file under whatever name it
// has now; owner is whose it was when read.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint32_t owner = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A whole file as read, and which file it was.
struct FileContent {
  std::string bytes;
  FileIdentity identity;
};

// A file that is there but could not be read where nothing else is said of it: an unexpected
// input/output failure, which ends the door with its error number.
[[noreturn]] inline void FailOnFault(const FileFault& fault) {
  throw IoFailure{fault.error, fault.detail};
}

// An open file read from its start, a piece at a time.
class FileReader {
 public:
  virtual ~FileReader() = default;
  // At most into.size() bytes; 0 at the end of the file.
  virtual FileResult<std::size_t> Read(std::span<char> into) = 0;
};

enum class Privacy { shared, ownerOnly };

enum class Links { followed, notFollowed };

// Another node holds the lock only for the moment of its own append; ten seconds is far beyond
// that.
inline constexpr std::chrono::milliseconds kLockPatience{10000};

// The user a process acts as on files.
struct ProcessUser {
  std::uint32_t id = 0;
  std::uint32_t group = 0;
  std::vector<std::uint32_t> groups;  // the supplementary ones
  [[nodiscard]] bool Privileged() const { return id == 0; }
  [[nodiscard]] bool InGroup(std::uint32_t gid) const;
};

class Files {
 public:
  virtual ~Files() = default;

  // True when the name is not empty and the file can be opened and closed again.
  [[nodiscard]] bool Exists(const std::filesystem::path& path);
  // True when the file exists and its permissions let users other than its owner read it.
  [[nodiscard]] bool ReadableByOthers(const std::filesystem::path& path);
  // True when the path names a regular file this process may run.
  [[nodiscard]] bool Executable(const std::filesystem::path& path);
  // The names in a directory ("" is the current one); none when it cannot be listed.
  [[nodiscard]] std::vector<std::string> List(const std::filesystem::path& dir);
  // What the path names (or the link itself, notFollowed), nothing when there is nothing.
  [[nodiscard]] std::optional<FileStatus> Examine(const std::filesystem::path& path, Links links);

  // The whole of a regular file of at most limit bytes.
  FileResult<std::string> ReadWhole(const std::filesystem::path& path, std::size_t limit);
  // The same, with the identity a later rewrite of the file must match.
  FileResult<FileContent> ReadForRewrite(const std::filesystem::path& path, std::size_t limit);
  // At most size bytes of a regular file from offset (fewer at the end of the file).
  FileResult<std::string> ReadAt(const std::filesystem::path& path, std::uint64_t offset,
                                 std::size_t size);
  // A regular file opened for reading from its start.
  FileResult<std::unique_ptr<FileReader>> OpenReader(const std::filesystem::path& path);

  // Appends bytes with one write under a record lock, creating the file when missing and never
  // truncating it, and flushes them to disk before returning; a failed write leaves no part of
  // them behind. A lock that another process still holds after patience is a failure.
  void AppendRecord(const std::filesystem::path& path, std::string_view bytes, Privacy privacy,
                    std::chrono::milliseconds patience = kLockPatience);

  // Rewrites a file read before with ReadForRewrite, but only while it is still that very file:
  // the directory is opened once and the name looked up in it without following a link swapped
  // in since. A symbolic link is followed only where this process's user or the owner of the
  // link's directory made it (as the kernel's protected-symlink rule has it), to the file it
  // names, which is replaced in its own directory. A file that is not regular, has other names,
  // belongs to neither this process's user nor its owner when read, or is not the one read, is
  // refused before anything is written, and the failure says why.
  // The new file is written beside the old and renamed over it, flushed, keeping the old file's
  // permissions and owner: a crash leaves the old file or the new one, never a mix. Where that
  // directory takes no new file (or the owner cannot be kept), the old file is rewritten in
  // place, on the descriptor that was checked, and put back as it was if the write fails.
  [[nodiscard]] Result<void, FileFault> ReplaceWhole(const std::filesystem::path& path,
                                                     std::string_view bytes,
                                                     const FileIdentity& read);
  // Writes a file the door makes (MODUSER.DAT) whole under its name, beside and renamed over as
  // above: new, it is this process's, with what the umask leaves. Only nothing, or an earlier
  // such file (regular, of this process's user or the directory's owner, with no other name,
  // which keeps its permissions and owner), may stand under the name; anything else there (a
  // link, whoever made it, or another user's file) was put there by someone else, and is
  // refused, never replaced nor written through. Written in place only as above.
  [[nodiscard]] Result<void, FileFault> WriteWhole(const std::filesystem::path& path,
                                                   std::string_view bytes);

  // Creates a file that does not exist yet holding bytes, flushed to disk, readable by its owner
  // alone when ownerOnly. Never replaces a file nor follows a link: a name already taken fails
  // with EEXIST.
  [[nodiscard]] Result<void, FileFault> CreateNew(const std::filesystem::path& path,
                                                  std::string_view bytes, Privacy privacy);

  // Whether AppendRecord, or ReplaceWhole (of the file read before), could write the file now,
  // found out without creating or changing anything: for an append, an existing regular file
  // this process may write or a missing one in a directory that takes new files; for a
  // replacement, a link that would be followed and a file that would not be refused, in a
  // directory that takes the new file and the rename. Permissions, read-only mounts and, for a
  // process that passes permissions (root), a mode without any write bit count. The failure's
  // detail is the reason alone, without the file's name.
  [[nodiscard]] Result<void, FileFault> CanAppend(const std::filesystem::path& path);
  [[nodiscard]] Result<void, FileFault> CanReplace(const std::filesystem::path& path);
  // The same for WriteWhole.
  [[nodiscard]] Result<void, FileFault> CanWriteWhole(const std::filesystem::path& path);

  // The file named name in dir: the exact name when it exists, else the first entry whose name
  // matches ignoring case, else the exact name (which then does not exist).
  [[nodiscard]] std::filesystem::path Locate(const std::filesystem::path& dir,
                                             std::string_view name);
  // True when the name is a symbolic link that leads back to itself, through others or not: it
  // is there, yet no file can ever be opened through it.
  [[nodiscard]] bool LinkLoop(const std::filesystem::path& path);

  // ---- What the primitives below speak of. Each primitive gives the system's answer and nothing
  // more; every operation above is built on them alone.

  // An open file or directory.
  class Handle {
   public:
    virtual ~Handle() = default;
    // At most into.size() bytes from the file position; 0 at the end.
    virtual SystemResult<std::size_t> Read(std::span<char> into) = 0;
    virtual SystemResult<std::size_t> ReadAt(std::uint64_t offset, std::span<char> into) = 0;
    // Some of the bytes or all, at the file position (at the end when opened to append).
    virtual SystemResult<std::size_t> Write(std::string_view bytes) = 0;
    virtual SystemResult<std::size_t> WriteAt(std::uint64_t offset, std::string_view bytes) = 0;
    virtual SystemResult<void> Truncate(std::uint64_t size) = 0;
    // To disk (a directory: its entries).
    virtual SystemResult<void> Sync() = 0;
    virtual SystemResult<FileStatus> Status() = 0;
    // A record lock on the whole file, waited for at most patience, and not at all once the
    // process has been told to end (EINTR); EAGAIN or EACCES when another process keeps it.
    virtual SystemResult<void> Lock(bool exclusive, std::chrono::milliseconds patience) = 0;
    virtual SystemResult<void> ChangeOwner(std::uint32_t owner, std::uint32_t group) = 0;
    virtual SystemResult<void> ChangeMode(unsigned mode) = 0;
    virtual SystemResult<void> Close() = 0;
  };

  struct OpenRequest {
    enum class Access { read, write, readWrite, append, directory };
    Access access = Access::read;
    bool create = false;
    bool exclusive = false;
    bool noFollow = false;  // the last component: a link there fails with ELOOP
    unsigned mode = 0;      // for a file created
  };

  // A file created for the replacement of another, beside it.
  struct Beside {
    std::unique_ptr<Handle> file;
    std::string name;
  };
  // A replacement is named after its file, then this mark, then six letters or digits.
  static constexpr std::string_view kBesideMark = ".tallypay-";
  static constexpr std::size_t kBesideRandom = 6;

  enum class Want { write, addEntries, execute };

 protected:
  // ---- The primitives.
  // Names are looked up in at (a directory) when relative, nullptr: the current directory.
  virtual SystemResult<std::unique_ptr<Handle>> OpenAt(const Handle* at,
                                                       const std::filesystem::path& name,
                                                       const OpenRequest& request) = 0;
  virtual SystemResult<FileStatus> StatusAt(const Handle* at, const std::filesystem::path& name,
                                            Links links) = 0;
  virtual SystemResult<std::string> LinkTargetAt(const Handle* at,
                                                 const std::filesystem::path& name) = 0;
  // Within one directory; whatever entry stands under to is replaced, a link not followed.
  virtual SystemResult<void> RenameAt(const Handle& directory, const std::string& from,
                                      const std::string& to) = 0;
  virtual SystemResult<void> UnlinkAt(const Handle& directory, const std::string& name) = 0;
  virtual SystemResult<std::vector<std::string>> NamesAt(const Handle& directory) = 0;
  // A new file (read and write, owner-only) named for, beside it in directory: never an
  // existing one, never through a link.
  virtual SystemResult<Beside> CreateBesideAt(const Handle& directory, const std::string& name) = 0;
  // What access(2) answers for this process's effective user: write, write and search (a
  // directory one adds entries to), or execute.
  virtual SystemResult<void> MayAccess(const std::filesystem::path& path, Want want) = 0;
  virtual bool ReadOnlyVolume(const std::filesystem::path& path) = 0;
  virtual ProcessUser User() = 0;
  virtual unsigned CreationMask() = 0;

 private:
  struct Place;
  struct OpenedFile;
  FileResult<OpenedFile> OpenRegular(const std::filesystem::path& path);
  FileResult<Place> Reach(const std::filesystem::path& path, Links links);
  std::optional<FileFault> Unfit(const FileStatus& status, const Place& place,
                                 const FileIdentity* read);
  Result<void, FileFault> Replace(Place& place, std::string_view bytes,
                                  const std::optional<FileStatus>& kept, const FileIdentity* read);
  Result<void, FileFault> RewriteInPlace(Place& place, std::string_view bytes,
                                         const FileIdentity* read);
  SystemResult<Beside> CreateLockedBeside(Place& place);
  void RemoveLeftovers(Place& place);
  std::optional<FileFault> WriteRefusal(const std::filesystem::path& path, bool directory);
  std::optional<FileFault> NewFileRefusal(const std::filesystem::path& path);
  Result<void, FileFault> CanRewrite(const std::filesystem::path& path, bool made);
};

}  // namespace tallypay
