#include "support/pty_harness.h"

#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "text/cp437.h"

namespace tallypay::testing {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

void SetNonBlocking(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

// ---- Peer

Peer::Peer(int fd, VtermScreen::Charset charset, int rows, int columns)
    : fd_(fd), screen_(charset, rows, columns) {
  SetNonBlocking(fd_);
}

Peer::~Peer() {
  HangUp();
}

void Peer::HangUp() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void Peer::ShutdownWrite() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

std::string_view Peer::Unmatched() const {
  return std::string_view(received_).substr(matched_);
}

bool Peer::Send(std::string_view bytes) {
  const Clock::time_point deadline = Clock::now() + kGenerousWait;
  while (!bytes.empty() && fd_ >= 0) {
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    struct pollfd ready {
      fd_, POLLOUT, 0
    };
    if (::poll(&ready, 1, MillisecondsUntil(deadline)) == 0) return false;
  }
  return bytes.empty();
}

bool Peer::ReadSome(Clock::time_point deadline) {
  if (fd_ < 0 || endOfInput_) return false;
  for (;;) {
    char buffer[4096];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      const std::string_view got(buffer, static_cast<std::size_t>(n));
      received_.append(got);
      const std::string forScreen = ScreenBytes(got);
      screenReceived_ += forScreen;
      screen_.Feed(forScreen);
      if (answering_) {
        const std::string replies = screen_.TakeReplies();
        if (!replies.empty() && !Send(replies)) endOfInput_ = true;
      }
      return true;
    }
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      // End of file, or EIO from a master whose slave is gone.
      endOfInput_ = true;
      return false;
    }
    struct pollfd ready {
      fd_, POLLIN, 0
    };
    const int waited = ::poll(&ready, 1, MillisecondsUntil(deadline));
    if (waited == 0) return false;
  }
}

void Peer::AnswerAsTerminal(VtermScreen::Charset charset) {
  screen_.SetCharset(charset);
  (void)screen_.TakeReplies();
  answering_ = true;
}

std::string Peer::ScreenBytes(std::string_view bytes) {
  if (!telnet_) return std::string(bytes);
  constexpr unsigned char kIac = 255, kSb = 250, kSe = 240, kWill = 251, kDont = 254;
  std::string data;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    switch (telnetState_) {
      case TelnetState::data:
        if (byte == kIac) {
          telnetState_ = TelnetState::command;
        } else {
          data.push_back(c);
        }
        break;
      case TelnetState::command:
        telnetState_ = TelnetState::data;
        if (byte == kIac) data.push_back(c);
        if (byte >= kWill && byte <= kDont) telnetState_ = TelnetState::option;
        if (byte == kSb) telnetState_ = TelnetState::sub;
        break;
      case TelnetState::option:
        telnetState_ = TelnetState::data;
        break;
      case TelnetState::sub:
        if (byte == kIac) telnetState_ = TelnetState::subCommand;
        break;
      case TelnetState::subCommand:
        telnetState_ = byte == kSe ? TelnetState::data : TelnetState::sub;
        break;
    }
  }
  return data;
}

bool Peer::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  Drain();
  while (!done()) {
    if (!ReadSome(deadline)) return done();
  }
  return true;
}

bool Peer::WaitFor(std::string_view text, std::chrono::milliseconds timeout) {
  std::size_t found = std::string::npos;
  const bool seen = WaitUntil(
      [&] {
        found = received_.find(text, matched_);
        return found != std::string::npos;
      },
      timeout);
  if (seen) matched_ = found + text.size();
  return seen;
}

bool Peer::WaitForRow(int row, std::string_view text, std::chrono::milliseconds timeout) {
  return WaitUntil([&] { return screen_.Row(row).find(text) != std::string::npos; }, timeout);
}

bool Peer::Type(const std::vector<TypedStep>& steps, BoxSeen seen) {
  for (const TypedStep& step : steps) {
    if (!Send(step.keys)) return false;
    if (step.boxValue.empty()) continue;
    if (seen == BoxSeen::onScreen) {
      const std::string line = Cp437ToUtf8("\xc8\xcd\xcd> " + step.boxValue + " <\xcd\xcd>");
      if (!WaitUntil([&] { return screen_.Text().find(line) != std::string::npos; })) return false;
      continue;
    }
    const std::string tail = BoxTail(step.boxValue);
    if (!WaitFor(screen_.GetCharset() == VtermScreen::Charset::utf8 ? Cp437ToUtf8(tail) : tail)) {
      return false;
    }
  }
  return true;
}

bool Peer::WaitForClose(std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (ReadSome(deadline)) {
  }
  return Closed();
}

void Peer::Drain() {
  while (ReadSome(Clock::now())) {
  }
}

// ---- TcpListener

TcpListener::TcpListener() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) Fail("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) Fail("bind");
  if (::listen(fd_, 4) != 0) Fail("listen");
  socklen_t length = sizeof address;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
}

TcpListener::~TcpListener() {
  if (fd_ >= 0) ::close(fd_);
}

std::string TcpListener::LinkSpec() const {
  return "tcp:127.0.0.1:" + std::to_string(port_);
}

std::unique_ptr<Peer> TcpListener::Accept(std::chrono::milliseconds timeout) {
  struct pollfd ready {
    fd_, POLLIN, 0
  };
  if (::poll(&ready, 1, static_cast<int>(timeout.count())) <= 0) return nullptr;
  const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (connection < 0) return nullptr;
  return std::make_unique<Peer>(connection);
}

// ---- DoorProcess

DoorProcess::DoorProcess(std::string binary) : binary_(std::move(binary)) {
  const char* path = std::getenv("PATH");
  environment_ = {{"PATH", path != nullptr ? path : "/usr/bin:/bin"},
                  {"HOME", dir_.Path().string()},
                  {"TERM", "xterm-256color"},
                  {"LANG", "C.UTF-8"}};
}

DoorProcess::~DoorProcess() {
  if (Running()) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (console_.slave >= 0) ::close(console_.slave);
  if (linkTerminal_.slave >= 0) ::close(linkTerminal_.slave);
  if (linkChildFd_ >= 0) ::close(linkChildFd_);
}

void DoorProcess::SetEnv(const std::string& name, const std::string& value) {
  std::erase_if(environment_, [&](const auto& entry) { return entry.first == name; });
  if (!value.empty()) environment_.emplace_back(name, value);
}

DoorProcess::Terminal DoorProcess::OpenTerminal(VtermScreen::Charset charset, int rows,
                                                int columns) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) Fail("posix_openpt");
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0) Fail("grantpt");
  char name[128];
  if (::ptsname_r(master, name, sizeof name) != 0) Fail("ptsname");
  Terminal terminal;
  terminal.master = std::make_unique<Peer>(master, charset, rows, columns);
  terminal.slavePath = name;
  terminal.slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal.slave < 0) Fail("open " + terminal.slavePath);
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(terminal.slave, TIOCSWINSZ, &size);
  return terminal;
}

Peer& DoorProcess::UseConsolePty(int rows, int columns) {
  console_ = OpenTerminal(VtermScreen::Charset::utf8, rows, columns);
  ::tcgetattr(console_.slave, &consoleAtStart_);
  return *console_.master;
}

Peer& DoorProcess::UsePtyLink(std::string_view suffix) {
  linkTerminal_ = OpenTerminal(VtermScreen::Charset::cp437, 25, 80);
  ::tcgetattr(linkTerminal_.slave, &linkAtStart_);
  SetEnv("TALLYPAY_LINK", linkTerminal_.slavePath + std::string(suffix));
  return *linkTerminal_.master;
}

Peer& DoorProcess::UseStdioPtyLink(std::string_view suffix) {
  linkTerminal_ = OpenTerminal(VtermScreen::Charset::cp437, 25, 80);
  ::tcgetattr(linkTerminal_.slave, &linkAtStart_);
  linkTargetFd_ = 0;
  SetEnv("TALLYPAY_LINK", "stdio" + std::string(suffix));
  return *linkTerminal_.master;
}

Peer& DoorProcess::UseHostPty() {
  linkTerminal_ = OpenTerminal(VtermScreen::Charset::cp437, 25, 80);
  ::tcgetattr(linkTerminal_.slave, &linkAtStart_);
  linkTargetFd_ = 0;
  hostPty_ = true;
  return *linkTerminal_.master;
}

Peer& DoorProcess::UseStdioSocketLink(std::string_view suffix) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) Fail("socketpair");
  linkPeer_ = std::make_unique<Peer>(ends[0]);
  linkChildFd_ = ends[1];
  linkTargetFd_ = 0;
  SetEnv("TALLYPAY_LINK", "stdio" + std::string(suffix));
  return *linkPeer_;
}

Peer& DoorProcess::UseFdSocketLink(int fd, std::string_view suffix) {
  Peer& peer = UseInheritedSocket(fd);
  SetEnv("TALLYPAY_LINK", "fd:" + std::to_string(fd) + std::string(suffix));
  return peer;
}

Peer& DoorProcess::UseInheritedSocket(int fd) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) Fail("socketpair");
  linkPeer_ = std::make_unique<Peer>(ends[0]);
  linkChildFd_ = ends[1];
  linkTargetFd_ = fd;
  return *linkPeer_;
}

void DoorProcess::InheritAs(int fd, int target) {
  if (target <= 2) throw std::logic_error("the standard streams are set up otherwise");
  linkChildFd_ = fd;
  linkTargetFd_ = target;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALLYPAY_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TALLYPAY_ADDRESS_SANITIZER 1
#endif

void DoorProcess::LimitAddressSpace(std::size_t bytes) {
#ifdef TALLYPAY_ADDRESS_SANITIZER
  (void)bytes;
#else
  addressSpaceLimit_ = bytes;
#endif
}

void DoorProcess::RunAs(uid_t user, gid_t group, std::vector<gid_t> groups) {
  user_ = user;
  group_ = group;
  groups_ = std::move(groups);
}

void DoorProcess::Start(const std::vector<std::string>& arguments) {
  if (pid_ > 0) throw std::logic_error("the door was started already");
  const bool linkOnStdio = linkTargetFd_ == 0;
  // The console is named explicitly: the door never takes its standard streams for the sysop's
  // console by itself (under a host they are the caller's), except in a local logon.
  const bool consoleChosen =
      std::any_of(environment_.begin(), environment_.end(),
                  [](const auto& entry) { return entry.first == "TALLYPAY_CONSOLE"; });
  if (console_.slave >= 0 && !consoleChosen) {
    SetEnv("TALLYPAY_CONSOLE", linkOnStdio ? console_.slavePath : "tty");
  }

  // Everything the child needs is prepared here: between fork and exec only plain system calls.
  std::vector<std::string> argumentText{binary_};
  argumentText.insert(argumentText.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : argumentText) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> environmentText;
  for (const auto& [name, value] : environment_) environmentText.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& entry : environmentText) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string workDir = (workDir_.empty() ? dir_.Path() : workDir_).string();
  const int nullInput = ::open("/dev/null", (nullInputBothWays_ ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  const int output =
      ::open((captures_.Path() / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int errors =
      ::open((captures_.Path() / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (nullInput < 0 || output < 0 || errors < 0) Fail("open the capture files");

  // Which descriptor becomes which in the child.
  int input = nullInput;
  int standardOut = output;
  if (console_.slave >= 0 && !linkOnStdio) input = standardOut = console_.slave;
  const int linkSource =
      linkTerminal_.slave >= 0 && linkOnStdio ? linkTerminal_.slave : linkChildFd_;
  if (linkOnStdio) input = standardOut = linkSource;
  const int standardError = hostPty_ ? linkSource : errors;
  const int extraSource = linkTargetFd_ > 2 ? linkChildFd_ : -1;

  pid_ = ::fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const int number : {SIGPIPE, SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGTSTP, SIGXFSZ}) {
      ::signal(number, SIG_DFL);
    }
    for (const auto& [resource, soft] : limits_) {
      rlimit limit{};
      if (::getrlimit(resource, &limit) != 0) ::_exit(125);
      limit.rlim_cur = soft;
      if (::setrlimit(resource, &limit) != 0) ::_exit(125);
    }
    // Without CAP_SETPCAP (not root) there is nothing to drop.
    for (const int capability : droppedCapabilities_) (void)::prctl(PR_CAPBSET_DROP, capability);
    ::setsid();
    if (addressSpaceLimit_ != 0) {
      const rlimit limit{addressSpaceLimit_, addressSpaceLimit_};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    if (console_.slave >= 0) {
      ::ioctl(console_.slave, TIOCSCTTY, 0);
    } else if (hostPty_) {
      ::ioctl(linkTerminal_.slave, TIOCSCTTY, 0);
    }
    // Move the sources out of the way first, so no target overwrites a source still needed.
    const int in = ::fcntl(input, F_DUPFD_CLOEXEC, 100);
    const int out = ::fcntl(standardOut, F_DUPFD_CLOEXEC, 100);
    const int err = ::fcntl(standardError, F_DUPFD_CLOEXEC, 100);
    const int extra = extraSource >= 0 ? ::fcntl(extraSource, F_DUPFD_CLOEXEC, 100) : -1;
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (extra >= 0) ::dup2(extra, linkTargetFd_);
    if (user_ && (::setgroups(groups_.size(), groups_.data()) != 0 || ::setgid(group_) != 0 ||
                  ::setuid(*user_) != 0)) {
      ::_exit(124);
    }
    if (::chdir(workDir.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(nullInput);
  ::close(output);
  ::close(errors);
  if (linkChildFd_ >= 0) {
    ::close(linkChildFd_);
    linkChildFd_ = -1;
  }
}

void DoorProcess::SetLimit(int resource, rlim_t soft) {
  limits_.emplace_back(resource, soft);
}

void DoorProcess::DropCapability(int capability) {
  droppedCapabilities_.push_back(capability);
}

void DoorProcess::Signal(int signal) {
  if (Running()) ::kill(pid_, signal);
}

std::optional<ExitStatus> DoorProcess::WaitExit(std::chrono::milliseconds timeout) {
  if (status_) return status_;
  if (pid_ <= 0) return std::nullopt;
  const Clock::time_point deadline = Clock::now() + timeout;
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  for (;;) {
    int raw = 0;
    const pid_t done = ::waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      ExitStatus status;
      status.exited = WIFEXITED(raw);
      status.code = status.exited ? WEXITSTATUS(raw) : -1;
      status.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
      status_ = status;
      break;
    }
    if (Clock::now() >= deadline) break;
    // A pidfd becomes readable when the child ends; without one, look again shortly.
    if (pidfd >= 0) {
      struct pollfd ended {
        pidfd, POLLIN, 0
      };
      ::poll(&ended, 1, MillisecondsUntil(deadline));
    } else {
      ::poll(nullptr, 0, std::min(20, MillisecondsUntil(deadline)));
    }
  }
  if (pidfd >= 0) ::close(pidfd);
  return status_;
}

std::string DoorProcess::Stderr() const {
  return captures_.Read("stderr");
}

void DoorProcess::ResizeConsole(int rows, int columns) {
  console_.master->ResizeScreen(rows, columns);
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (::ioctl(console_.slave, TIOCSWINSZ, &size) != 0) Fail("resize the console");
}

termios DoorProcess::ConsoleTermios() const {
  termios settings{};
  if (::tcgetattr(console_.slave, &settings) != 0) Fail("tcgetattr on the console");
  return settings;
}

termios DoorProcess::LinkTermios() const {
  termios settings{};
  if (::tcgetattr(linkTerminal_.slave, &settings) != 0) Fail("tcgetattr on the link");
  return settings;
}

void DoorProcess::SetLinkTermios(const termios& settings) {
  if (::tcsetattr(linkTerminal_.slave, TCSANOW, &settings) != 0) Fail("tcsetattr on the link");
  ::tcgetattr(linkTerminal_.slave, &linkAtStart_);
}

int DoorProcess::LinkDescriptorFlags() const {
  return ::fcntl(linkTerminal_.slave, F_GETFL);
}

bool SameTermios(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         ::cfgetispeed(&a) == ::cfgetispeed(&b) && ::cfgetospeed(&a) == ::cfgetospeed(&b);
}

std::string DescribeTermios(const termios& settings) {
  char text[160];
  std::snprintf(text, sizeof text, "iflag %#x oflag %#x cflag %#x lflag %#x",
                static_cast<unsigned>(settings.c_iflag), static_cast<unsigned>(settings.c_oflag),
                static_cast<unsigned>(settings.c_cflag), static_cast<unsigned>(settings.c_lflag));
  std::string description = text;
  description += " cc";
  for (const cc_t c : settings.c_cc) description += " " + std::to_string(c);
  return description;
}

}  // namespace tallypay::testing
