// Files on POSIX. Nothing is opened in a way that can block: a FIFO or a device is refused before
// it is opened (opening one can wait for a writer, or act on a line), every open is non-blocking,
// and what was opened is checked to be a regular file before it is read or written.
#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tallypay {

namespace {

constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

[[noreturn]] void Fail(int error, std::string detail) {
  throw IoFailure{error, std::move(detail) + ": " + std::strerror(error)};
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&&) = delete;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int Get() const { return fd_; }
  // Closes now and reports the close's own failure.
  [[nodiscard]] int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// The kind of file a path names (symbolic links followed), or nothing when there is none.
std::optional<mode_t> TypeOf(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return status.st_mode & S_IFMT;
}

bool Special(mode_t type) {
  return type != S_IFREG && type != S_IFDIR;
}

// Why a file that is not a regular one is refused, with the error number the door ends with.
std::pair<int, std::string> Refusal(mode_t type) {
  switch (type) {
    case S_IFDIR:
      return {EISDIR, std::strerror(EISDIR)};
    case S_IFIFO:
      return {EINVAL, "not a regular file (a FIFO)"};
    case S_IFCHR:
      return {EINVAL, "not a regular file (a character device)"};
    case S_IFBLK:
      return {EINVAL, "not a regular file (a block device)"};
    case S_IFSOCK:
      return {EINVAL, "not a regular file (a socket)"};
    default:
      return {EINVAL, "not a regular file"};
  }
}

FileFault Refused(const std::string& name, mode_t type) {
  const auto [error, why] = Refusal(type);
  return FileFault{FileFaultKind::notRegular, error, "cannot read " + name + ": " + why};
}

[[noreturn]] void FailRefused(std::string_view what, const std::string& name, mode_t type) {
  const auto [error, why] = Refusal(type);
  throw IoFailure{error, std::string(what) + " " + name + ": " + why};
}

FileFault Fault(FileFaultKind kind, int error, std::string_view what, const std::string& name) {
  return FileFault{kind, error, std::string(what) + " " + name + ": " + std::strerror(error)};
}

struct OpenedFile {
  Descriptor file;
  std::uint64_t size = 0;
};

FileResult<OpenedFile> OpenRegular(const std::filesystem::path& path) {
  const std::string name = path.string();
  if (const std::optional<mode_t> type = TypeOf(path); type && Special(*type)) {
    return Failure{Refused(name, *type)};
  }
  const int fd = ::open(path.c_str(), kReadFlags);
  if (fd < 0) return Failure{Fault(FileFaultKind::notOpened, errno, "cannot open", name)};
  Descriptor file(fd);
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) {
    return Failure{Fault(FileFaultKind::readFailed, errno, "cannot examine", name)};
  }
  if (!S_ISREG(status.st_mode)) return Failure{Refused(name, status.st_mode & S_IFMT)};
  return OpenedFile{std::move(file), static_cast<std::uint64_t>(status.st_size)};
}

FileFault TooLarge(const std::string& name, std::size_t limit) {
  return FileFault{FileFaultKind::tooLarge, EFBIG,
                   "cannot read " + name + ": larger than " + std::to_string(limit) + " bytes"};
}

// One read, repeated when a signal interrupted it; -1 with errno on a failure.
ssize_t ReadOnce(int fd, char* into, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, into, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

class PosixReader final : public FileReader {
 public:
  PosixReader(Descriptor file, std::string name) : file_(std::move(file)), name_(std::move(name)) {}
  FileResult<std::size_t> Read(std::span<char> into) override {
    const ssize_t n = ReadOnce(file_.Get(), into.data(), into.size());
    if (n < 0) return Failure{Fault(FileFaultKind::readFailed, errno, "cannot read", name_)};
    return static_cast<std::size_t>(n);
  }

 private:
  Descriptor file_;
  std::string name_;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void LockWholeFile(int fd, const std::string& name, std::chrono::milliseconds patience,
                   const std::function<bool()>& stopWaiting) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (::fcntl(fd, F_SETLK, &lock) != 0) {
    const int error = errno;
    if (error == EINTR) continue;
    if (error != EAGAIN && error != EACCES) Fail(error, "cannot lock " + name);
    if (std::chrono::steady_clock::now() >= deadline) Fail(error, "lock not free on " + name);
    // A termination signal waits for no lock: nothing has been written yet.
    if (stopWaiting && stopWaiting()) Fail(EINTR, "stopped waiting for the lock on " + name);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

FileFault NotWritable(int error, std::string reason) {
  return FileFault{FileFaultKind::notWritable, error, std::move(reason)};
}

// Why this process may not write the file or directory at path (for a directory: add entries to
// it), or nothing when it may.
std::optional<FileFault> WriteRefusal(const std::filesystem::path& path, bool directory) {
  if (::faccessat(AT_FDCWD, path.c_str(), directory ? W_OK | X_OK : W_OK, AT_EACCESS) != 0) {
    return NotWritable(errno, std::strerror(errno));
  }
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return NotWritable(errno, std::strerror(errno));
  // Root passes every permission check; a file or directory without a single write bit was made
  // read-only on purpose, and is taken as such.
  if (::geteuid() == 0 && (status.st_mode & 0222) == 0) {
    return NotWritable(EACCES, "read-only by its mode");
  }
  struct statvfs volume {};
  if (::statvfs(path.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0) {
    return NotWritable(EROFS, std::strerror(EROFS));
  }
  return std::nullopt;
}

std::filesystem::path DirectoryOf(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// Why the directory of path takes no new file, or nothing when it does.
std::optional<FileFault> NewFileRefusal(const std::filesystem::path& path) {
  const std::filesystem::path dir = DirectoryOf(path);
  const std::string name = dir.string();
  struct stat status {};
  if (::stat(dir.c_str(), &status) != 0) {
    return NotWritable(errno, "its directory " + name + ": " + std::strerror(errno));
  }
  if (!S_ISDIR(status.st_mode)) {
    return NotWritable(ENOTDIR, "its directory " + name + ": " + std::strerror(ENOTDIR));
  }
  if (std::optional<FileFault> refusal = WriteRefusal(dir, true)) {
    refusal->detail = "its directory " + name + " takes no new file: " + refusal->detail;
    return refusal;
  }
  return std::nullopt;
}

// A replacement is written beside the file under the file's name, this, and six random
// characters, and holds a lock on itself until it has been renamed over the file. One that nobody
// holds a lock on is left over from a run that was killed while writing it.
constexpr std::string_view kBesideMark = ".tallypay-";
constexpr std::size_t kBesideRandom = 6;

bool LeftoverName(std::string_view entry, std::string_view prefix) {
  if (!entry.starts_with(prefix) || entry.size() != prefix.size() + kBesideRandom) return false;
  return std::all_of(
      entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
      });
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the replacements of path that killed runs left beside it. One that a live run is still
// writing (on this machine or another that shares the directory) is locked and stays.
void RemoveLeftovers(const std::filesystem::path& path) {
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
  const std::string prefix = path.filename().string() + std::string(kBesideMark);
  std::error_code error;
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    const std::filesystem::path entry = it->path();
    if (!LeftoverName(entry.filename().string(), prefix)) continue;
    const int fd = ::open(entry.c_str(), kReadFlags | O_NOFOLLOW);
    if (fd < 0) continue;
    Descriptor leftover(fd);
    struct stat opened {
    }, named{};
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || ::fcntl(fd, F_SETLK, &lock) != 0) {
      continue;
    }
    // Still the file that was found unlocked under that name.
    if (::lstat(entry.c_str(), &named) == 0 && SameFile(opened, named)) ::unlink(entry.c_str());
  }
}

// Creates the replacement of path beside it, locked, and names it in beside.
Descriptor CreateBeside(const std::filesystem::path& path, std::string& beside) {
  const std::string name = path.string();
  int lastError = 0;
  for (int attempt = 0; attempt < 8; ++attempt) {
    beside = name + std::string(kBesideMark) + std::string(kBesideRandom, 'X');
    const int fd = ::mkostemp(beside.data(), O_CLOEXEC);
    if (fd < 0) Fail(errno, "cannot create a new " + name);
    Descriptor file(fd);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    struct stat opened {
    }, named{};
    // Another run clearing leftovers may have come upon it in the instant before the lock, and
    // may remove it: then it is given up for a new one.
    if (::fcntl(fd, F_SETLK, &lock) == 0 && ::fstat(fd, &opened) == 0 &&
        ::lstat(beside.c_str(), &named) == 0 && SameFile(opened, named)) {
      return file;
    }
    lastError = errno != 0 ? errno : EAGAIN;
  }
  Fail(lastError, "cannot create a new " + name);
}

}  // namespace

PosixFiles::PosixFiles(std::function<bool()> stopWaiting) : stopWaiting_(std::move(stopWaiting)) {}

bool PosixFiles::Exists(const std::filesystem::path& path) {
  if (path.empty()) return false;
  // A FIFO or a device is there, but is not opened to find that out.
  if (const std::optional<mode_t> type = TypeOf(path); type && Special(*type)) return true;
  const int fd = ::open(path.c_str(), kReadFlags);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool PosixFiles::ReadableByOthers(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && (status.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

bool PosixFiles::Executable(const std::filesystem::path& path) {
  struct stat status {};
  // access() alone says yes to root for any file with one execute bit, and for directories.
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> PosixFiles::List(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code error;
  const std::filesystem::path where = dir.empty() ? std::filesystem::path(".") : dir;
  for (std::filesystem::directory_iterator it(where, error), end; !error && it != end;
       it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  return names;
}

FileResult<std::string> PosixFiles::ReadWhole(const std::filesystem::path& path,
                                              std::size_t limit) {
  FileResult<OpenedFile> opened = OpenRegular(path);
  if (!opened) return opened.AsFailure();
  const std::string name = path.string();
  if (opened->size > limit) return Failure{TooLarge(name, limit)};
  // The size is only a hint (files under /proc say 0, a file may grow): the limit holds anyway.
  std::string content;
  content.reserve(static_cast<std::size_t>(opened->size));
  char buffer[65536];
  for (;;) {
    const std::size_t room = std::min(sizeof buffer, limit + 1 - content.size());
    const ssize_t n = ReadOnce(opened->file.Get(), buffer, room);
    if (n < 0) return Failure{Fault(FileFaultKind::readFailed, errno, "cannot read", name)};
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
    if (content.size() > limit) return Failure{TooLarge(name, limit)};
  }
  return content;
}

FileResult<std::string> PosixFiles::ReadAt(const std::filesystem::path& path, std::uint64_t offset,
                                           std::size_t size) {
  FileResult<OpenedFile> opened = OpenRegular(path);
  if (!opened) return opened.AsFailure();
  std::string content(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(opened->file.Get(), content.data() + got, size - got,
                              static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failure{Fault(FileFaultKind::readFailed, errno, "cannot read", path.string())};
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  content.resize(got);
  return content;
}

FileResult<std::unique_ptr<FileReader>> PosixFiles::OpenReader(const std::filesystem::path& path) {
  FileResult<OpenedFile> opened = OpenRegular(path);
  if (!opened) return opened.AsFailure();
  return std::unique_ptr<FileReader>(
      std::make_unique<PosixReader>(std::move(opened->file), path.string()));
}

void PosixFiles::AppendRecord(const std::filesystem::path& path, std::string_view bytes,
                              Privacy privacy, std::chrono::milliseconds patience) {
  const std::string name = path.string();
  if (const std::optional<mode_t> type = TypeOf(path); type && Special(*type)) {
    FailRefused("cannot open", name, *type);
  }
  const mode_t mode = privacy == Privacy::ownerOnly ? 0600 : 0644;
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) Fail(errno, "cannot open " + name);
  Descriptor file(fd);
  struct stat opened {};
  if (::fstat(file.Get(), &opened) != 0) Fail(errno, "cannot examine " + name);
  if (!S_ISREG(opened.st_mode)) FailRefused("cannot open", name, opened.st_mode & S_IFMT);
  LockWholeFile(file.Get(), name, patience, stopWaiting_);
  struct stat before {};
  if (::fstat(file.Get(), &before) != 0) Fail(errno, "cannot examine " + name);
  if (!WriteAll(file.Get(), bytes)) {
    const int error = errno;
    // Take back whatever part of the record reached the file, so no half line stays behind.
    if (::ftruncate(file.Get(), before.st_size) != 0) {
      // The record is still incomplete; report the write failure that caused it.
    }
    Fail(error, "cannot write " + name);
  }
  if (::fsync(file.Get()) != 0) Fail(errno, "cannot flush " + name);
  if (const int error = file.Close(); error != 0) Fail(error, "cannot close " + name);
}

namespace {

// Writes bytes over an existing file from its start and cuts it there, flushed: for a file whose
// directory the door may not write, so that no new file can be put beside it.
void RewriteInPlace(const std::filesystem::path& path, std::string_view bytes) {
  const std::string name = path.string();
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) Fail(errno, "cannot open " + name);
  Descriptor file(fd);
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) Fail(errno, "cannot examine " + name);
  if (!S_ISREG(status.st_mode)) FailRefused("cannot replace", name, status.st_mode & S_IFMT);
  if (!WriteAll(file.Get(), bytes)) Fail(errno, "cannot write " + name);
  if (::ftruncate(file.Get(), static_cast<off_t>(bytes.size())) != 0) {
    Fail(errno, "cannot write " + name);
  }
  if (::fsync(file.Get()) != 0) Fail(errno, "cannot flush " + name);
  if (const int error = file.Close(); error != 0) Fail(error, "cannot close " + name);
}

}  // namespace

void PosixFiles::ReplaceWhole(const std::filesystem::path& link, std::string_view bytes) {
  // A symbolic link is followed: the file it names is the host's, and the one to replace, in its
  // own directory.
  std::filesystem::path path = link;
  if (char* resolved = ::realpath(link.c_str(), nullptr); resolved != nullptr) {
    path = resolved;
    std::free(resolved);
  }
  const std::string name = path.string();
  struct stat old {};
  mode_t mode = 0;
  const bool existed = ::stat(path.c_str(), &old) == 0;
  if (existed) {
    if (!S_ISREG(old.st_mode)) FailRefused("cannot replace", name, old.st_mode & S_IFMT);
    mode = old.st_mode & 07777;
  } else {
    // A new file gets what the umask leaves, as any program's would. The door runs one thread,
    // so reading the mask by setting it back at once races with nobody.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }

  // Where no new file can be put beside the old one, the old one is written over.
  const std::filesystem::path directory = path.has_parent_path() ? path.parent_path() : ".";
  if (existed && ::faccessat(AT_FDCWD, directory.c_str(), W_OK, AT_EACCESS) != 0 &&
      (errno == EACCES || errno == EPERM)) {
    return RewriteInPlace(path, bytes);
  }
  RemoveLeftovers(path);
  std::string beside;
  Descriptor file = CreateBeside(path, beside);
  auto failWith = [&](int error, const std::string& what) {
    ::unlink(beside.c_str());
    Fail(error, what);
  };
  // The host must still own its file; where the new one cannot be given to it, the old one is
  // written in place instead.
  if (existed && ::fchown(file.Get(), old.st_uid, old.st_gid) != 0) {
    ::unlink(beside.c_str());
    return RewriteInPlace(path, bytes);
  }
  // Owner-only (as created) until it is whole.
  if (!WriteAll(file.Get(), bytes)) failWith(errno, "cannot write " + name);
  if (::fchmod(file.Get(), mode) != 0) failWith(errno, "cannot set the mode of " + name);
  if (::fsync(file.Get()) != 0) failWith(errno, "cannot flush " + name);
  // Renamed while still open, so that its lock keeps other runs from taking it for a leftover.
  if (::rename(beside.c_str(), path.c_str()) != 0) failWith(errno, "cannot replace " + name);
  // Make the rename itself durable.
  const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  if (const int error = file.Close(); error != 0) Fail(error, "cannot close " + name);
}

Result<void, FileFault> PosixFiles::CreateNew(const std::filesystem::path& path,
                                              std::string_view bytes, Privacy privacy) {
  const mode_t mode = privacy == Privacy::ownerOnly ? 0600 : 0644;
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) return Failure{NotWritable(errno, std::strerror(errno))};
  Descriptor file(fd);
  // Only what this call created is taken back.
  auto takeBack = [&](int error) {
    ::unlink(path.c_str());
    return Failure{NotWritable(error, std::strerror(error))};
  };
  // The umask may only have taken bits away; the mode is set exactly.
  if (::fchmod(file.Get(), mode) != 0) return takeBack(errno);
  if (!WriteAll(file.Get(), bytes)) return takeBack(errno);
  if (::fsync(file.Get()) != 0) return takeBack(errno);
  if (const int error = file.Close(); error != 0) return takeBack(error);
  const int dirFd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return {};
}

Result<void, FileFault> PosixFiles::CanAppend(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode)) {
      const auto [error, why] = Refusal(status.st_mode & S_IFMT);
      return Failure{FileFault{FileFaultKind::notRegular, error, why}};
    }
    if (std::optional<FileFault> refusal = WriteRefusal(path, false)) return Failure{*refusal};
    return {};
  }
  if (errno != ENOENT) return Failure{NotWritable(errno, std::strerror(errno))};
  if (std::optional<FileFault> refusal = NewFileRefusal(path)) return Failure{*refusal};
  return {};
}

Result<void, FileFault> PosixFiles::CanReplace(const std::filesystem::path& link) {
  // As ReplaceWhole does: a symbolic link is followed to the file it names.
  std::filesystem::path path = link;
  if (char* resolved = ::realpath(link.c_str(), nullptr); resolved != nullptr) {
    path = resolved;
    std::free(resolved);
  }
  struct stat status {};
  const bool exists = ::stat(path.c_str(), &status) == 0;
  if (exists && !S_ISREG(status.st_mode)) {
    const auto [error, why] = Refusal(status.st_mode & S_IFMT);
    return Failure{FileFault{FileFaultKind::notRegular, error, why}};
  }
  std::optional<FileFault> besideRefusal = NewFileRefusal(path);
  if (!exists) {
    if (besideRefusal) return Failure{*besideRefusal};
    return {};
  }
  // The new file must be given the old one's owner and group, which only root can do for another
  // user's file; otherwise the old file is written in place, and must take the write itself.
  const uid_t self = ::geteuid();
  bool ownable = self == 0 || status.st_uid == self;
  if (ownable && self != 0 && status.st_gid != ::getegid()) {
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
    ownable = std::find(groups.begin(), groups.begin() + std::max(count, 0), status.st_gid) !=
              groups.begin() + std::max(count, 0);
  }
  if (!besideRefusal && ownable) return {};
  if (std::optional<FileFault> refusal = WriteRefusal(path, false)) {
    refusal->detail = (besideRefusal ? besideRefusal->detail + "; and the file itself: "
                                     : std::string("another user's file: ")) +
                      refusal->detail;
    return Failure{*refusal};
  }
  return {};
}

}  // namespace tallypay
