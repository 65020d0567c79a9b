// tallypay-orders, the merchant's tool: the real files and standard streams for its commands.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "orders_tool/orders_tool.h"

namespace {

using Problem = tallypay::ToolFiles::Problem;

Problem Reason(int error) {
  return Problem{std::strerror(error)};
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int Get() const { return fd_; }
  [[nodiscard]] int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

class PosixToolFiles final : public tallypay::ToolFiles {
 public:
  std::optional<Problem> ReadPieces(const std::string& path,
                                    const std::function<void(std::string_view)>& take) override {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) return Reason(errno);
    if (auto problem = RegularOnly(file.Get())) return problem;
    std::vector<char> buffer(65536);
    for (;;) {
      const ssize_t n = ::read(file.Get(), buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Reason(errno);
      if (n == 0) return std::nullopt;
      take(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
  }

  std::variant<std::string, Problem> ReadSmall(const std::string& path,
                                               std::size_t limit) override {
    std::string content;
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) return Reason(errno);
    if (auto problem = RegularOnly(file.Get())) return *problem;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Reason(errno);
      if (n == 0) return content;
      content.append(buffer, static_cast<std::size_t>(n));
      if (content.size() > limit) return Problem{"larger than " + std::to_string(limit) + " bytes"};
    }
  }

  std::optional<Problem> CreateNew(const std::string& path, std::string_view bytes,
                                   bool secret) override {
    const mode_t mode = secret ? 0600 : 0644;
    Descriptor file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (file.Get() < 0) return Reason(errno);
    auto fail = [&](int error) {
      ::unlink(path.c_str());
      return Reason(error);
    };
    // The umask may take bits away, never add them; the mode is set exactly.
    if (::fchmod(file.Get(), mode) != 0) return fail(errno);
    while (!bytes.empty()) {
      const ssize_t n = ::write(file.Get(), bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::fsync(file.Get()) != 0) return fail(errno);
    if (const int error = file.Close(); error != 0) return fail(error);
    const std::filesystem::path where = std::filesystem::path(path).parent_path();
    Descriptor dir(::open(where.empty() ? "." : where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) (void)::fsync(dir.Get());
    return std::nullopt;
  }

  bool Exists(const std::string& path) override {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
  }

  void Remove(const std::string& path) override { ::unlink(path.c_str()); }

 private:
  // A FIFO or a device could block for ever or never end; a directory has no lines.
  static std::optional<Problem> RegularOnly(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return Reason(errno);
    if (!S_ISREG(status.st_mode)) return Problem{"not a regular file"};
    return std::nullopt;
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  PosixToolFiles files;
  const int code = tallypay::RunOrdersTool(files, std::cout, std::cerr,
                                           std::vector<std::string>(argv + 1, argv + argc));
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "tallypay-orders: cannot write the output\n";
    return tallypay::kToolTrouble;
  }
  return code;
}
