// Files on POSIX: each primitive is one system call or a short loop of them, relative to an open
// directory (openat, fstatat, renameat). Every open is non-blocking and without a controlling
// terminal; what a file operation refuses is decided above, in the operations themselves.
#include "platform/posix/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <thread>
#include <utility>

namespace tallypay {

namespace {

FileType TypeOf(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG:
      return FileType::regular;
    case S_IFDIR:
      return FileType::directory;
    case S_IFLNK:
      return FileType::link;
    case S_IFIFO:
      return FileType::fifo;
    case S_IFCHR:
      return FileType::characterDevice;
    case S_IFBLK:
      return FileType::blockDevice;
    case S_IFSOCK:
      return FileType::socket;
    default:
      return FileType::other;
  }
}

FileStatus StatusOf(const struct stat& status) {
  return FileStatus{TypeOf(status.st_mode),
                    static_cast<unsigned>(status.st_mode & 07777),
                    status.st_uid,
                    status.st_gid,
                    static_cast<std::uint64_t>(status.st_dev),
                    static_cast<std::uint64_t>(status.st_ino),
                    static_cast<std::uint64_t>(status.st_nlink),
                    static_cast<std::uint64_t>(status.st_size)};
}

class PosixHandle final : public Files::Handle {
 public:
  PosixHandle(int fd, const std::function<bool()>& stopWaiting)
      : fd_(fd), stopWaiting_(stopWaiting) {}
  PosixHandle(const PosixHandle&) = delete;
  PosixHandle& operator=(const PosixHandle&) = delete;
  ~PosixHandle() override {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int Descriptor() const { return fd_; }

  SystemResult<std::size_t> Read(std::span<char> into) override {
    const ssize_t n = ::read(fd_, into.data(), into.size());
    if (n < 0) return Failure{errno};
    return static_cast<std::size_t>(n);
  }
  SystemResult<std::size_t> ReadAt(std::uint64_t offset, std::span<char> into) override {
    const ssize_t n = ::pread(fd_, into.data(), into.size(), static_cast<off_t>(offset));
    if (n < 0) return Failure{errno};
    return static_cast<std::size_t>(n);
  }
  SystemResult<std::size_t> Write(std::string_view bytes) override {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) return Failure{errno};
    return static_cast<std::size_t>(n);
  }
  SystemResult<std::size_t> WriteAt(std::uint64_t offset, std::string_view bytes) override {
    const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0) return Failure{errno};
    return static_cast<std::size_t>(n);
  }
  SystemResult<void> Truncate(std::uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return Failure{errno};
    return {};
  }
  SystemResult<void> Sync() override {
    if (::fsync(fd_) != 0) return Failure{errno};
    return {};
  }
  SystemResult<FileStatus> Status() override {
    struct stat status {};
    if (::fstat(fd_, &status) != 0) return Failure{errno};
    return StatusOf(status);
  }
  SystemResult<void> Lock(bool exclusive, std::chrono::milliseconds patience) override {
    struct flock lock {};
    lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (::fcntl(fd_, F_SETLK, &lock) != 0) {
      const int error = errno;
      if (error == EINTR) continue;
      if (error != EAGAIN && error != EACCES) return Failure{error};
      if (std::chrono::steady_clock::now() >= deadline) return Failure{error};
      if (stopWaiting_ && stopWaiting_()) return Failure{EINTR};
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
  }
  SystemResult<void> ChangeOwner(std::uint32_t owner, std::uint32_t group) override {
    if (::fchown(fd_, owner, group) != 0) return Failure{errno};
    return {};
  }
  SystemResult<void> ChangeMode(unsigned mode) override {
    if (::fchmod(fd_, static_cast<mode_t>(mode)) != 0) return Failure{errno};
    return {};
  }
  SystemResult<void> Close() override {
    const int result = ::close(fd_);
    fd_ = -1;
    if (result != 0) return Failure{errno};
    return {};
  }

 private:
  int fd_;
  const std::function<bool()>& stopWaiting_;
};

int DescriptorOf(const Files::Handle* at) {
  return at == nullptr ? AT_FDCWD : static_cast<const PosixHandle*>(at)->Descriptor();
}

int FlagsOf(const Files::OpenRequest& request) {
  using Access = Files::OpenRequest::Access;
  int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  switch (request.access) {
    case Access::read:
      flags |= O_RDONLY;
      break;
    case Access::write:
      flags |= O_WRONLY;
      break;
    case Access::readWrite:
      flags |= O_RDWR;
      break;
    case Access::append:
      flags |= O_WRONLY | O_APPEND;
      break;
    case Access::directory:
      flags |= O_RDONLY | O_DIRECTORY;
      break;
  }
  if (request.create) flags |= O_CREAT;
  if (request.exclusive) flags |= O_EXCL;
  if (request.noFollow) flags |= O_NOFOLLOW;
  return flags;
}

}  // namespace

PosixFiles::PosixFiles(std::function<bool()> stopWaiting) : stopWaiting_(std::move(stopWaiting)) {}

SystemResult<std::unique_ptr<Files::Handle>> PosixFiles::OpenAt(const Handle* at,
                                                                const std::filesystem::path& name,
                                                                const OpenRequest& request) {
  const int fd =
      ::openat(DescriptorOf(at), name.c_str(), FlagsOf(request), static_cast<mode_t>(request.mode));
  if (fd < 0) return Failure{errno};
  return std::unique_ptr<Handle>(std::make_unique<PosixHandle>(fd, stopWaiting_));
}

SystemResult<FileStatus> PosixFiles::StatusAt(const Handle* at, const std::filesystem::path& name,
                                              Links links) {
  struct stat status {};
  if (::fstatat(DescriptorOf(at), name.c_str(), &status,
                links == Links::notFollowed ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
    return Failure{errno};
  }
  return StatusOf(status);
}

SystemResult<std::string> PosixFiles::LinkTargetAt(const Handle* at,
                                                   const std::filesystem::path& name) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(DescriptorOf(at), name.c_str(), target.data(), target.size());
    if (n < 0) return Failure{errno};
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    if (target.size() >= 65536) return Failure{ENAMETOOLONG};
    target.resize(target.size() * 2);
  }
}

SystemResult<void> PosixFiles::RenameAt(const Handle& directory, const std::string& from,
                                        const std::string& to) {
  const int fd = DescriptorOf(&directory);
  if (::renameat(fd, from.c_str(), fd, to.c_str()) != 0) return Failure{errno};
  return {};
}

SystemResult<void> PosixFiles::UnlinkAt(const Handle& directory, const std::string& name) {
  if (::unlinkat(DescriptorOf(&directory), name.c_str(), 0) != 0) return Failure{errno};
  return {};
}

SystemResult<std::vector<std::string>> PosixFiles::NamesAt(const Handle& directory) {
  // Read through a descriptor of its own, so that the directory's handle keeps its position.
  const int fd = ::openat(DescriptorOf(&directory), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Failure{errno};
  DIR* stream = ::fdopendir(fd);
  if (stream == nullptr) {
    const int error = errno;
    ::close(fd);
    return Failure{error};
  }
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int error = errno;
  ::closedir(stream);
  if (error != 0) return Failure{error};
  return names;
}

SystemResult<Files::Beside> PosixFiles::CreateBesideAt(const Handle& directory,
                                                       const std::string& name) {
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device source;
  std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string beside = name + std::string(kBesideMark);
    for (std::size_t i = 0; i < kBesideRandom; ++i) beside += kLetters[pick(source)];
    const int fd = ::openat(DescriptorOf(&directory), beside.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      return Beside{std::make_unique<PosixHandle>(fd, stopWaiting_), std::move(beside)};
    }
    if (errno != EEXIST) return Failure{errno};
  }
  return Failure{EEXIST};
}

SystemResult<void> PosixFiles::MayAccess(const std::filesystem::path& path, Want want) {
  const int mode = want == Want::write ? W_OK : want == Want::addEntries ? W_OK | X_OK : X_OK;
  if (::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) != 0) return Failure{errno};
  return {};
}

bool PosixFiles::ReadOnlyVolume(const std::filesystem::path& path) {
  struct statvfs volume {};
  return ::statvfs(path.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0;
}

ProcessUser PosixFiles::User() {
  ProcessUser user{::geteuid(), ::getegid(), {}};
  const int count = ::getgroups(0, nullptr);
  if (count > 0) {
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) user.groups.push_back(groups[static_cast<std::size_t>(i)]);
  }
  return user;
}

unsigned PosixFiles::CreationMask() {
  // The door runs one thread, so reading the mask by setting it back at once races with nobody.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace tallypay
