// Files by name, as the door uses them: reads that never block and never take more than a bound,
// a screen file read piece by piece, appends of one record under a lock, and whole-file
// replacement. Reads report their failures as results; a write that fails after its file was
// opened throws IoFailure with the error number.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io_failure.h"
#include "text/result.h"

namespace tallypay {

// Why a read gave nothing, or a file could not be written. A FIFO, a device or a directory is
// never read: reading it could block for ever or never end.
enum class FileFaultKind { notOpened, notRegular, tooLarge, readFailed, notWritable };

struct FileFault {
  FileFaultKind kind = FileFaultKind::notOpened;
  int error = 0;       // errno, or the nearest one (EISDIR, EINVAL, EFBIG) for a refused file
  std::string detail;  // what failed, for a one-line report
};

template <typename T>
using FileResult = Result<T, FileFault>;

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

// Another node holds the lock only for the moment of its own append; ten seconds is far beyond
// that.
inline constexpr std::chrono::milliseconds kLockPatience{10000};

class Files {
 public:
  virtual ~Files() = default;

  // True when the name is not empty and the file can be opened and closed again.
  [[nodiscard]] virtual bool Exists(const std::filesystem::path& path) = 0;
  // True when the file exists and its permissions let users other than its owner read it.
  [[nodiscard]] virtual bool ReadableByOthers(const std::filesystem::path& path) = 0;
  // True when the path names a regular file this process may run.
  [[nodiscard]] virtual bool Executable(const std::filesystem::path& path) = 0;
  // The names in a directory ("" is the current one); none when it cannot be listed.
  [[nodiscard]] virtual std::vector<std::string> List(const std::filesystem::path& dir) = 0;

  // The whole of a regular file of at most limit bytes.
  virtual FileResult<std::string> ReadWhole(const std::filesystem::path& path,
                                            std::size_t limit) = 0;
  // At most size bytes of a regular file from offset (fewer at the end of the file).
  virtual FileResult<std::string> ReadAt(const std::filesystem::path& path, std::uint64_t offset,
                                         std::size_t size) = 0;
  // A regular file opened for reading from its start.
  virtual FileResult<std::unique_ptr<FileReader>> OpenReader(const std::filesystem::path& path) = 0;

  // Appends bytes with one write under a record lock, creating the file when missing and never
  // truncating it, and flushes them to disk before returning; a failed write leaves no part of
  // them behind. A lock that another process still holds after patience is a failure.
  virtual void AppendRecord(const std::filesystem::path& path, std::string_view bytes,
                            Privacy privacy,
                            std::chrono::milliseconds patience = kLockPatience) = 0;
  // Writes the whole file anew beside the old one and renames it over, flushed, keeping the old
  // file's permissions and owner: a crash leaves the old file or the new one, never a mix. A
  // symbolic link is followed, and the file it names replaced in its own directory; where that
  // directory cannot be written (or the owner cannot be kept), the old file is rewritten in place
  // and flushed.
  virtual void ReplaceWhole(const std::filesystem::path& path, std::string_view bytes) = 0;

  // Creates a file that does not exist yet holding bytes, flushed to disk, readable by its owner
  // alone when ownerOnly. Never replaces a file: a name already taken fails with EEXIST.
  [[nodiscard]] virtual Result<void, FileFault> CreateNew(const std::filesystem::path& path,
                                                          std::string_view bytes,
                                                          Privacy privacy) = 0;

  // Whether AppendRecord, or ReplaceWhole, could write the file now, found out without creating
  // or changing anything: for an append, an existing regular file this process may write or a
  // missing one in a directory that takes new files; for a replacement, a directory that takes
  // the new file and the rename. Permissions, read-only mounts and, for a process that passes
  // permissions (root), a mode without any write bit count. The failure's detail is the reason
  // alone, without the file's name.
  [[nodiscard]] virtual Result<void, FileFault> CanAppend(const std::filesystem::path& path) = 0;
  [[nodiscard]] virtual Result<void, FileFault> CanReplace(const std::filesystem::path& path) = 0;

  // The file named name in dir: the exact name when it exists, else the first entry whose name
  // matches ignoring case, else the exact name (which then does not exist).
  [[nodiscard]] std::filesystem::path Locate(const std::filesystem::path& dir,
                                             std::string_view name);
};

}  // namespace tallypay
