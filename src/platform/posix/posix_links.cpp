// Caller links on Linux.
#include "platform/posix/posix_links.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tallypay {

namespace {

// The standard streams as the link, made non-blocking.
class StdioLink final : public Link {
 public:
  StdioLink() { ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK); }
  LinkIo Read(std::span<std::uint8_t> into) override {
    if (closed_) return {0, true};
    const ssize_t n = ::read(STDIN_FILENO, into.data(), into.size());
    if (n > 0) return {static_cast<std::size_t>(n), false};
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) closed_ = true;
    return {0, closed_};
  }
  LinkIo Write(std::span<const std::uint8_t> bytes) override {
    if (closed_) return {0, true};
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n >= 0) return {static_cast<std::size_t>(n), false};
    if (errno == EAGAIN || errno == EINTR) return {0, false};
    closed_ = true;
    return {0, true};
  }
  bool Carrier() override { return !closed_; }
  bool ClearToSend() override { return true; }
  void SetRate(long) override {}
  void SetLineFormat(int, int, int) override {}
  int PollFd() const override { return STDIN_FILENO; }
  void Close() override {}

 private:
  bool closed_ = false;
};

class Opener final : public LinkOpener {
 public:
  explicit Opener(std::optional<std::string> spec) : spec_(std::move(spec)) {}
  std::variant<std::unique_ptr<Link>, std::string> Open(int comPort) override {
    if (spec_ && *spec_ == "stdio") return std::make_unique<StdioLink>();
    return "ERROR: No caller link for COM" + std::to_string(comPort) + "!";
  }

 private:
  std::optional<std::string> spec_;
};

}  // namespace

std::unique_ptr<LinkOpener> MakeLinkOpener(std::optional<std::string> linkSpec, int) {
  return std::make_unique<Opener>(std::move(linkSpec));
}

bool LinkUsesStandardStreams(const std::optional<std::string>& linkSpec) {
  return linkSpec &&
         (linkSpec->rfind("stdio", 0) == 0 || *linkSpec == "fd:0" || *linkSpec == "fd:1");
}

}  // namespace tallypay
