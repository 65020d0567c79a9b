// The scratch file systems: the real one operated on in a child as the door's user, the fake one
// with that user's identity, and the outcomes of their operations passed back as values.
#include "scratch_file_systems.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/posix/posix_files.h"

namespace tallypay::testing {

namespace {

// nobody and nogroup on Debian; a user number nobody has for the stranger.
constexpr std::uint32_t kNobody = 65534;
constexpr std::uint32_t kStranger = 4242;

const char* KindName(Outcome::Kind kind) {
  switch (kind) {
    case Outcome::Kind::done:
      return "done";
    case Outcome::Kind::failed:
      return "failed";
    case Outcome::Kind::thrown:
      return "thrown";
  }
  return "?";
}

// An outcome as lines: kind, fault, error, identity, then the lengths and bytes of detail and
// value.
std::string Encode(const Outcome& outcome) {
  std::ostringstream out;
  out << static_cast<int>(outcome.kind) << ' ' << static_cast<int>(outcome.fault) << ' '
      << outcome.error << ' ' << outcome.identity.device << ' ' << outcome.identity.inode << ' '
      << outcome.identity.owner << ' ' << outcome.detail.size() << ' ' << outcome.value.size()
      << '\n'
      << outcome.detail << outcome.value;
  return out.str();
}

Outcome Decode(const std::string& bytes) {
  std::istringstream in(bytes);
  Outcome outcome;
  int kind = 0;
  int fault = 0;
  std::size_t detail = 0;
  std::size_t value = 0;
  in >> kind >> fault >> outcome.error >> outcome.identity.device >> outcome.identity.inode >>
      outcome.identity.owner >> detail >> value;
  in.get();
  outcome.kind = static_cast<Outcome::Kind>(kind);
  outcome.fault = static_cast<FileFaultKind>(fault);
  outcome.detail.resize(detail);
  outcome.value.resize(value);
  in.read(outcome.detail.data(), static_cast<std::streamsize>(detail));
  in.read(outcome.value.data(), static_cast<std::streamsize>(value));
  if (!in) return Thrown(-1, "the child's outcome did not arrive");
  return outcome;
}

Outcome Guarded(const FileOperation& operation, Files& files) {
  try {
    return operation(files);
  } catch (const IoFailure& failure) {
    return Thrown(failure.error, failure.detail);
  }
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  out << KindName(outcome.kind);
  if (outcome.kind != Outcome::Kind::done) {
    out << " (fault " << static_cast<int>(outcome.fault) << ", errno " << outcome.error << ": "
        << outcome.detail << ")";
  }
  return out;
}

Outcome Done(std::string value) {
  Outcome outcome;
  outcome.value = std::move(value);
  return outcome;
}

Outcome Failed(FileFaultKind fault, int error, std::string detail) {
  Outcome outcome;
  outcome.kind = Outcome::Kind::failed;
  outcome.fault = fault;
  outcome.error = error;
  outcome.detail = std::move(detail);
  return outcome;
}

Outcome Thrown(int error, std::string detail) {
  Outcome outcome;
  outcome.kind = Outcome::Kind::thrown;
  outcome.error = error;
  outcome.detail = std::move(detail);
  return outcome;
}

Outcome Of(const Result<void, FileFault>& result) {
  if (result) return Done();
  return Failed(result.Error().kind, result.Error().error, result.Error().detail);
}

Outcome Of(const FileResult<std::string>& result) {
  if (result) return Done(*result);
  return Failed(result.Error().kind, result.Error().error, result.Error().detail);
}

Outcome Of(const FileResult<FileContent>& result) {
  if (!result) {
    return Failed(result.Error().kind, result.Error().error, result.Error().detail);
  }
  Outcome outcome = Done(result->bytes);
  outcome.identity = result->identity;
  return outcome;
}

const Users& ScratchUsers() {
  static const Users users = [] {
    if (::geteuid() == 0) return Users{kNobody, kNobody, kStranger, kStranger, true};
    return Users{::geteuid(), ::getegid(), kStranger, kStranger, false};
  }();
  return users;
}

// ---- On disk

OnDisk::OnDisk() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tallypay-files-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  ::chmod(root_.c_str(), 0755);
  GiveToDoor(root_);
}

OnDisk::~OnDisk() {
  locks_.clear();
  std::error_code ignored;
  // A directory left without write or search bits keeps a user from clearing it.
  for (auto it = std::filesystem::recursive_directory_iterator(root_, ignored);
       !ignored && it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) ::chmod(it->path().c_str(), 0755);
  }
  std::filesystem::remove_all(root_, ignored);
}

void OnDisk::GiveToDoor(const std::filesystem::path& path) const {
  if (ScratchUsers().strangersHere) {
    (void)::lchown(path.c_str(), ScratchUsers().door, ScratchUsers().doorGroup);
  }
}

std::filesystem::path OnDisk::Path(std::string_view relative) const {
  return relative.empty() ? root_ : root_ / std::string(relative);
}

void OnDisk::Write(std::string_view relative, std::string_view bytes, unsigned mode) {
  const std::filesystem::path path = Path(relative);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ::chmod(path.c_str(), mode);
  GiveToDoor(path);
}

void OnDisk::MakeDirectory(std::string_view relative, unsigned mode) {
  const std::filesystem::path path = Path(relative);
  std::filesystem::create_directories(path);
  ::chmod(path.c_str(), mode);
  GiveToDoor(path);
}

void OnDisk::MakeFifo(std::string_view relative) {
  const std::filesystem::path path = Path(relative);
  ::mkfifo(path.c_str(), 0644);
  ::chmod(path.c_str(), 0644);
  GiveToDoor(path);
}

void OnDisk::MakeLink(std::string_view relative, std::string_view target) {
  const std::filesystem::path path = Path(relative);
  ::symlink(std::string(target).c_str(), path.c_str());
  GiveToDoor(path);
}

void OnDisk::MakeHardLink(std::string_view existing, std::string_view relative) {
  ::link(Path(existing).c_str(), Path(relative).c_str());
}

void OnDisk::Rename(std::string_view from, std::string_view to) {
  ::rename(Path(from).c_str(), Path(to).c_str());
}

void OnDisk::Remove(std::string_view relative) {
  ::unlink(Path(relative).c_str());
}

void OnDisk::SetMode(std::string_view relative, unsigned mode) {
  ::chmod(Path(relative).c_str(), mode);
}

void OnDisk::SetOwner(std::string_view relative, std::uint32_t owner, std::uint32_t group) {
  (void)::lchown(Path(relative).c_str(), owner, group);
}

std::string OnDisk::Read(std::string_view relative) const {
  // A FIFO would wait for a writer.
  struct stat status {};
  if (::stat(Path(relative).c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
  std::ifstream in(Path(relative), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::optional<FileStatus> OnDisk::Status(std::string_view relative) const {
  struct stat status {};
  if (::lstat(Path(relative).c_str(), &status) != 0) return std::nullopt;
  FileType type = FileType::other;
  if (S_ISREG(status.st_mode)) type = FileType::regular;
  if (S_ISDIR(status.st_mode)) type = FileType::directory;
  if (S_ISLNK(status.st_mode)) type = FileType::link;
  if (S_ISFIFO(status.st_mode)) type = FileType::fifo;
  return FileStatus{type,
                    static_cast<unsigned>(status.st_mode & 07777),
                    status.st_uid,
                    status.st_gid,
                    static_cast<std::uint64_t>(status.st_dev),
                    static_cast<std::uint64_t>(status.st_ino),
                    static_cast<std::uint64_t>(status.st_nlink),
                    static_cast<std::uint64_t>(status.st_size)};
}

std::vector<std::string> OnDisk::Names(std::string_view relative) const {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(Path(relative), error), end; !error && it != end;
       it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void OnDisk::HoldLock(std::string_view relative) {
  locks_.push_back(std::make_unique<LockHolder>(Path(relative)));
  if (!locks_.back()->Held()) throw std::runtime_error("the lock could not be taken");
}

Outcome OnDisk::Run(const FileOperation& operation, bool privileged) {
  if (privileged && ::geteuid() != 0) {
    return Thrown(-1, "root was asked for, and this is not root");
  }
  int pipe[2];
  if (::pipe(pipe) != 0) return Thrown(errno, "no pipe");
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    if (!privileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(ScratchUsers().doorGroup) != 0 ||
         ::setuid(ScratchUsers().door) != 0)) {
      ::_exit(2);
    }
    ::umask(022);
    if (sizeLimit_) {
      const rlimit limit{*sizeLimit_, *sizeLimit_};
      ::signal(SIGXFSZ, SIG_IGN);
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
    }
    PosixFiles files;
    const std::string encoded = Encode(Guarded(operation, files));
    std::string_view rest = encoded;
    while (!rest.empty()) {
      const ssize_t n = ::write(pipe[1], rest.data(), rest.size());
      if (n <= 0) ::_exit(4);
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    ::_exit(0);
  }
  ::close(pipe[1]);
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return Thrown(-1, "the child ended with status " + std::to_string(status));
  }
  return Decode(bytes);
}

// ---- In memory

InMemory::InMemory() {
  files_.user = ProcessUser{ScratchUsers().door, ScratchUsers().doorGroup, {}};
  if (!ScratchUsers().strangersHere) {
    // The door is this process's user, with its groups.
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) files_.user.groups.push_back(groups[static_cast<std::size_t>(i)]);
  }
  files_.creationMask = 022;
  files_.MakeDirectory("/scratch");
}

std::filesystem::path InMemory::Path(std::string_view relative) const {
  return relative.empty() ? std::filesystem::path("/scratch")
                          : std::filesystem::path("/scratch") / std::string(relative);
}

void InMemory::Write(std::string_view relative, std::string_view bytes, unsigned mode) {
  files_.Write(Path(relative), bytes, mode);
}

void InMemory::MakeDirectory(std::string_view relative, unsigned mode) {
  files_.MakeDirectory(Path(relative));
  files_.SetMode(Path(relative), mode);
}

void InMemory::MakeFifo(std::string_view relative) {
  files_.MakeSpecial(Path(relative), FakeFiles::Kind::fifo);
}

void InMemory::MakeLink(std::string_view relative, std::string_view target) {
  files_.MakeLink(Path(relative), target);
}

void InMemory::MakeHardLink(std::string_view existing, std::string_view relative) {
  files_.MakeHardLink(Path(existing), Path(relative));
}

void InMemory::Rename(std::string_view from, std::string_view to) {
  files_.Rename(Path(from), Path(to));
}

void InMemory::Remove(std::string_view relative) {
  files_.Remove(Path(relative));
}

void InMemory::SetMode(std::string_view relative, unsigned mode) {
  files_.SetMode(Path(relative), mode);
}

void InMemory::SetOwner(std::string_view relative, std::uint32_t owner, std::uint32_t group) {
  files_.SetOwner(Path(relative), owner, group);
}

std::string InMemory::Read(std::string_view relative) const {
  return files_.Read(Path(relative));
}

std::optional<FileStatus> InMemory::Status(std::string_view relative) const {
  return files_.StatusOf(Path(relative));
}

std::vector<std::string> InMemory::Names(std::string_view relative) const {
  std::vector<std::string> names = files_.Names(Path(relative));
  std::sort(names.begin(), names.end());
  return names;
}

void InMemory::HoldLock(std::string_view relative) {
  files_.HoldLock(Path(relative));
}

Outcome InMemory::Run(const FileOperation& operation, bool privileged) {
  const ProcessUser door = files_.user;
  if (privileged) files_.user = ProcessUser{0, 0, {}};
  const Outcome outcome = Guarded(operation, files_);
  files_.user = door;
  return outcome;
}

}  // namespace tallypay::testing
