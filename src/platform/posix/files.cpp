// Files by name on POSIX: plain reads, locked appends flushed to disk, and whole-file replacement
// by rename.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

namespace tallypay::files {

namespace {

// Reads, appends and replaces files by path with plain POSIX calls. A file that cannot be opened
// for reading gives an empty result, while failures after that, and those of the writing
// functions, go through Fail and are thrown as IoFailure. Descriptor closes the file on the way
// out of a throw. AppendRecord relies on a lock around its write, ReplaceWhole on a finished
// temporary file that is renamed over the old one.
[[noreturn]] void Fail(int error, std::string detail) {
  throw IoFailure{error, std::move(detail) + ": " + std::strerror(error)};
}

// Owns one descriptor. Close forgets the number before returning, so the destructor cannot close
// it again.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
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

// Goes on after a short write. On false errno holds the reason, which is why a write of zero bytes
// sets one itself.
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

// Folds ASCII letters only, whatever the locale; other bytes stay as they are.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Another node may hold the lock for the moment of its own append; ten seconds is far beyond that.
constexpr auto kLockPatience = std::chrono::seconds(10);

void LockWholeFile(int fd, const std::string& name) {
  // Start and length stay zero, which for fcntl means the whole file, however far it grows.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
  while (::fcntl(fd, F_SETLK, &lock) != 0) {
    const int error = errno;
    if (error == EINTR) continue;
    // POSIX allows either error for a lock held elsewhere; the request does not block, so the loop
    // can keep its own deadline.
    if (error != EAGAIN && error != EACCES) Fail(error, "cannot lock " + name);
    if (std::chrono::steady_clock::now() >= deadline) Fail(error, "lock not free on " + name);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

std::optional<std::string> ReadAll(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  Descriptor file(fd);
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno, "cannot read " + path.string());
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  return content;
}

std::optional<std::string> ReadAt(const std::filesystem::path& path, std::uint64_t offset,
                                  std::size_t size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  Descriptor file(fd);
  std::string content(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n =
        ::pread(file.Get(), content.data() + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno, "cannot read " + path.string());
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Cuts off the unread tail: 128 bytes asked for with 100 left gives 100, and an offset past the
  // end gives an empty string.
  content.resize(got);
  return content;
}

bool Exists(const std::filesystem::path& path) {
  if (path.empty()) return false;
  // Opening for reading is the test, so a file this process may not read counts as missing.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::filesystem::path Locate(const std::filesystem::path& dir, std::string_view name) {
  std::filesystem::path exact = dir / std::string(name);
  std::error_code error;
  if (std::filesystem::exists(exact, error)) return exact;
  const std::string wanted = Lower(name);
  // An empty dir is listed as ".", yet the result is built from dir itself and gains no "./".
  const std::filesystem::path where = dir.empty() ? std::filesystem::path(".") : dir;
  for (std::filesystem::directory_iterator it(where, error), end; !error && it != end;
       it.increment(error)) {
    const std::string entry = it->path().filename().string();
    if (Lower(entry) == wanted) return dir / entry;
  }
  return exact;
}

void AppendRecord(const std::filesystem::path& path, std::string_view bytes, Privacy privacy) {
  // Applies only when the file is created, and the umask may narrow it further.
  const mode_t mode = privacy == Privacy::ownerOnly ? 0600 : 0644;
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, mode);
  const std::string name = path.string();
  if (fd < 0) Fail(errno, "cannot open " + name);
  Descriptor file(fd);
  LockWholeFile(file.Get(), name);
  struct stat before {};
  // The size is taken under the lock, so cutting back to it spares other nodes' records: if 50 of
  // 80 bytes reach a 300-byte file, it returns to 300.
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
  // Closing releases the lock, so the record is on disk before another node can append.
  if (const int error = file.Close(); error != 0) Fail(error, "cannot close " + name);
}

void ReplaceWhole(const std::filesystem::path& path, std::string_view bytes) {
  const std::string name = path.string();
  mode_t mode = 0644;
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) mode = old.st_mode & 07777;

  // The new file lies in the same directory because rename replaces atomically only within one
  // file system. mkstemp writes the real name into pattern.
  std::string pattern = name + ".XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) Fail(errno, "cannot create a new " + name);
  Descriptor file(fd);
  auto failWith = [&](int error, const std::string& what) {
    ::unlink(pattern.c_str());
    Fail(error, what);
  };
  // mkstemp creates the file for its owner alone, so the old mode, or 0644, is set explicitly.
  if (::fchmod(file.Get(), mode) != 0) failWith(errno, "cannot set the mode of " + name);
  if (!WriteAll(file.Get(), bytes)) failWith(errno, "cannot write " + name);
  // Flushed before the rename; otherwise a crash could leave the final name on incomplete content.
  if (::fsync(file.Get()) != 0) failWith(errno, "cannot flush " + name);
  if (const int error = file.Close(); error != 0) failWith(error, "cannot close " + name);
  if (::rename(pattern.c_str(), path.c_str()) != 0) failWith(errno, "cannot replace " + name);
  // Make the rename itself durable.
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new content is already in place here, so a directory that cannot be opened is no failure.
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

}  // namespace tallypay::files
