// The stand-in's process and a small HTTP client for its control paths.
#include "support/stripe_standin.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "support/pty_harness.h"

namespace tallypay::testing {
namespace {

std::string FormEncoded(const std::vector<std::pair<std::string, std::string>>& form) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string body;
  for (const auto& [name, value] : form) {
    if (!body.empty()) body += '&';
    for (const std::string* text : {&name, &value}) {
      for (const char c : *text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
          body += c;
        } else {
          body += '%';
          body += kHex[byte >> 4];
          body += kHex[byte & 15];
        }
      }
      if (text == &name) body += '=';
    }
  }
  return body;
}

// Reads from fd until the deadline or its end; false on time-out.
bool ReadUntil(int fd, std::string& into, std::chrono::steady_clock::time_point deadline,
               std::string_view until) {
  char piece[4096];
  while (until.empty() || into.find(until) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd watched{fd, POLLIN, 0};
    if (::poll(&watched, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t got = ::read(fd, piece, sizeof piece);
    if (got <= 0) return until.empty();
    into.append(piece, static_cast<std::size_t>(got));
  }
  return true;
}

}  // namespace

StripeStandin::StripeStandin(const std::filesystem::path& script) {
  int ends[2];
  if (::pipe(ends) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(ends[1], STDOUT_FILENO);
    // Its request log is no part of the test's output.
    const int nothing = ::open("/dev/null", O_WRONLY);
    ::dup2(nothing, STDERR_FILENO);
    ::close(ends[0]);
    ::close(ends[1]);
    ::execlp("python3", "python3", script.c_str(), "--port", "0", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ends[1]);
  std::string first;
  if (pid_ > 0 &&
      ReadUntil(ends[0], first, std::chrono::steady_clock::now() + kGenerousWait, "\n")) {
    port_ = std::atoi(first.c_str());
  }
  ::close(ends[0]);
}

StripeStandin::~StripeStandin() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

std::string StripeStandin::Address() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

std::pair<int, std::string> StripeStandin::Post(
    std::string_view path, const std::vector<std::pair<std::string, std::string>>& form) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port_));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return {0, {}};
  }
  const std::string body = FormEncoded(form);
  const std::string request = "POST " + std::string(path) +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                              "Content-Type: application/x-www-form-urlencoded\r\n"
                              "Content-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body;
  std::size_t sent = 0;
  while (sent < request.size()) {
    const ssize_t wrote = ::write(fd, request.data() + sent, request.size() - sent);
    if (wrote <= 0) break;
    sent += static_cast<std::size_t>(wrote);
  }
  std::string reply;
  (void)ReadUntil(fd, reply, std::chrono::steady_clock::now() + kGenerousWait, {});
  ::close(fd);
  // "HTTP/1.1 200 OK\r\n...\r\n\r\nbody"
  const int status = reply.size() > 12 ? std::atoi(reply.c_str() + 9) : 0;
  const std::size_t bodyAt = reply.find("\r\n\r\n");
  return {status, bodyAt == std::string::npos ? std::string() : reply.substr(bodyAt + 4)};
}

}  // namespace tallypay::testing
