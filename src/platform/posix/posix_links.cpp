// Caller links on Linux: a terminal device as a serial port, the standard streams, an inherited
// descriptor or a TCP connection, each optionally speaking telnet; the console is never the link.
#include "platform/posix/posix_links.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/link_form.h"
#include "platform/telnet_link.h"

namespace tallypay {

namespace {

constexpr int kConnectMilliseconds = 10000;

Failure<std::string> Reason(std::string_view what, std::string_view link, int error) {
  return Failure{"ERROR: " + std::string(what) + " " + std::string(link) + ": " +
                 std::strerror(error) + "!"};
}

// The termios speeds, so that a rate maps to the nearest one the device can be set to.
struct Speed {
  long rate;
  speed_t code;
};
constexpr std::array kSpeeds = {
    Speed{50, B50},         Speed{75, B75},         Speed{110, B110},       Speed{134, B134},
    Speed{150, B150},       Speed{200, B200},       Speed{300, B300},       Speed{600, B600},
    Speed{1200, B1200},     Speed{1800, B1800},     Speed{2400, B2400},     Speed{4800, B4800},
    Speed{9600, B9600},     Speed{19200, B19200},   Speed{38400, B38400},   Speed{57600, B57600},
    Speed{115200, B115200}, Speed{230400, B230400}, Speed{460800, B460800}, Speed{921600, B921600},
};

speed_t SpeedFor(long rate) {
  const Speed* best = &kSpeeds.front();
  for (const Speed& speed : kSpeeds) {
    // Ties go to the faster speed: 28800 becomes 38400, as the nearest a UART divisor gives.
    if (std::labs(speed.rate - rate) <= std::labs(best->rate - rate)) best = &speed;
  }
  return best->code;
}

// The same terminal, socket or file: for terminals the device the kernel reports behind the
// descriptor (so /dev/tty and its real name match), for other devices the device number, for
// everything else the inode.
bool SameObject(int a, int b) {
  if (a < 0 || b < 0) return false;
  unsigned int deviceA = 0;
  unsigned int deviceB = 0;
  if (::ioctl(a, TIOCGDEV, &deviceA) == 0 && ::ioctl(b, TIOCGDEV, &deviceB) == 0) {
    return deviceA == deviceB;
  }
  struct stat statA {};
  struct stat statB {};
  if (::fstat(a, &statA) != 0 || ::fstat(b, &statB) != 0) return false;
  const bool deviceFileA = S_ISCHR(statA.st_mode) || S_ISBLK(statA.st_mode);
  const bool deviceFileB = S_ISCHR(statB.st_mode) || S_ISBLK(statB.st_mode);
  if (deviceFileA && deviceFileB) return statA.st_rdev == statB.st_rdev;
  return statA.st_dev == statB.st_dev && statA.st_ino == statB.st_ino;
}

// Raw bytes both ways: no line editing, echo, signals, CR/LF translation or XON/XOFF handling by
// the kernel (the door's own receive filter sees XON and XOFF).
void MakeRaw(termios& settings) {
  ::cfmakeraw(&settings);
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
}

// One or two descriptors as the link. What it changes on them (descriptor flags, terminal
// settings) it gives back at Close.
class DescriptorLink final : public Link {
 public:
  enum class Kind { serialPort, stream };

  DescriptorLink(int in, int out, bool owned, Kind kind)
      : in_(in), out_(out), owned_(owned), kind_(kind) {}
  DescriptorLink(const DescriptorLink&) = delete;
  DescriptorLink& operator=(const DescriptorLink&) = delete;
  ~DescriptorLink() override { Close(); }

  [[nodiscard]] int In() const { return in_; }
  [[nodiscard]] int Out() const { return out_; }

  // Non-blocking reads and writes; the old flags come back at Close.
  void MakeNonBlocking() {
    for (const int fd : {in_, out_}) {
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags < 0) continue;
      savedFlags_.push_back({fd, flags});
      if ((flags & O_NONBLOCK) == 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    }
  }

  // A terminal is put in raw mode. A serial port also gets CTS flow control by the driver where
  // it has modem lines, ignores the kernel's own view of carrier (DCD is asked for instead) and
  // keeps DTR raised when closed, so the call stays up.
  void PrepareTerminals() {
    int lines = 0;
    modemLines_ = kind_ == Kind::serialPort && ::ioctl(in_, TIOCMGET, &lines) == 0;
    PrepareTerminal(in_);
    if (out_ != in_ && !SameObject(in_, out_)) PrepareTerminal(out_);
  }

  LinkIo Read(std::span<std::uint8_t> into) override {
    if (closed_) return {0, true};
    if (into.empty()) return {0, false};
    const ssize_t n = ::read(in_, into.data(), into.size());
    if (n > 0) return {static_cast<std::size_t>(n), false};
    // End of input, or EIO from a hung-up terminal: the caller is gone.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) closed_ = true;
    return {0, closed_};
  }

  LinkIo Write(std::span<const std::uint8_t> bytes) override {
    if (closed_) return {0, true};
    if (bytes.empty()) return {0, false};
    const ssize_t n = ::write(out_, bytes.data(), bytes.size());
    if (n >= 0) return {static_cast<std::size_t>(n), false};
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return {0, false};
    closed_ = true;
    return {0, true};
  }

  bool Carrier() override {
    if (closed_) return false;
    if (!modemLines_) return true;
    int lines = 0;
    // A device that stops answering (a USB adapter pulled out) has lost the call too.
    if (::ioctl(in_, TIOCMGET, &lines) != 0) return false;
    return (lines & TIOCM_CAR) != 0;
  }

  // DCD is read with TIOCMGET, and its drop wakes no poll.
  bool CarrierNeedsPolling() const override { return modemLines_; }

  // CTS is watched by the serial driver of the kernel (CRTSCTS): a held-back write simply takes
  // no bytes, and the door's send budget runs out as it would waiting for CTS.
  bool ClearToSend() override { return true; }

  void SetRate(long bitsPerSecond) override {
    if (kind_ != Kind::serialPort || savedTerminals_.empty() || bitsPerSecond <= 0) return;
    termios settings{};
    if (::tcgetattr(in_, &settings) != 0) return;
    const speed_t speed = SpeedFor(bitsPerSecond);
    ::cfsetispeed(&settings, speed);
    ::cfsetospeed(&settings, speed);
    ::tcsetattr(in_, TCSANOW, &settings);
  }

  void SetLineFormat(int dataBits, int parity, int stopBits) override {
    if (kind_ != Kind::serialPort || savedTerminals_.empty()) return;
    termios settings{};
    if (::tcgetattr(in_, &settings) != 0) return;
    constexpr std::array<tcflag_t, 4> kSizes = {CS5, CS6, CS7, CS8};
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
    settings.c_cflag |= kSizes[static_cast<std::size_t>(dataBits - 5)];
    if (parity == 1) settings.c_cflag |= PARENB;
    if (parity == 2) settings.c_cflag |= PARENB | PARODD;
    if (stopBits == 2) settings.c_cflag |= CSTOPB;
    ::tcsetattr(in_, TCSANOW, &settings);
  }

  int PollFd() const override { return in_; }

  void Close() override {
    if (released_) return;
    released_ = true;
    for (auto it = savedTerminals_.rbegin(); it != savedTerminals_.rend(); ++it) {
      termios restored = it->second;
      // Closing must not hang up the caller: DTR stays raised.
      if (kind_ == Kind::serialPort) restored.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
      // TCSANOW: waiting for the output to drain could hang on a caller who stopped reading.
      ::tcsetattr(it->first, TCSANOW, &restored);
    }
    for (auto it = savedFlags_.rbegin(); it != savedFlags_.rend(); ++it) {
      ::fcntl(it->first, F_SETFL, it->second);
    }
    if (owned_) {
      ::close(in_);
      if (out_ != in_) ::close(out_);
    }
  }

 private:
  void PrepareTerminal(int fd) {
    termios saved{};
    if (::isatty(fd) != 1 || ::tcgetattr(fd, &saved) != 0) return;
    savedTerminals_.push_back({fd, saved});
    termios raw = saved;
    MakeRaw(raw);
    if (kind_ == Kind::serialPort) {
      raw.c_cflag |= CLOCAL | CREAD;
      raw.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
      if (modemLines_) raw.c_cflag |= CRTSCTS;
    }
    ::tcsetattr(fd, TCSANOW, &raw);
  }

  int in_;
  int out_;
  bool owned_;
  Kind kind_;
  bool closed_ = false;
  bool released_ = false;
  bool modemLines_ = false;
  std::vector<std::pair<int, termios>> savedTerminals_;
  std::vector<std::pair<int, int>> savedFlags_;
};

using Opened = Result<std::unique_ptr<Link>>;

Opened OpenDevice(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Reason("Unable to open the caller's link", path, errno);
  if (::isatty(fd) != 1) {
    ::close(fd);
    return Failure{"ERROR: The caller's link " + path + " is not a terminal!"};
  }
  auto link = std::make_unique<DescriptorLink>(fd, fd, true, DescriptorLink::Kind::serialPort);
  link->PrepareTerminals();
  return link;
}

// stdio and fd:N: descriptors the host handed over, which stay open after the door.
Opened OpenInherited(int in, int out, const std::string& name) {
  const int inMode = ::fcntl(in, F_GETFL);
  const int outMode = ::fcntl(out, F_GETFL);
  if (inMode < 0 || outMode < 0) return Reason("Unable to use the caller's link", name, errno);
  if ((inMode & O_ACCMODE) == O_WRONLY || (outMode & O_ACCMODE) == O_RDONLY) {
    return Failure{"ERROR: The caller's link " + name + " is not open for reading and writing!"};
  }
  // The sysop's shell must not inherit the caller's connection (and hold the line open).
  for (const int fd : {in, out}) {
    if (fd > STDERR_FILENO) ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
  }
  auto link = std::make_unique<DescriptorLink>(in, out, false, DescriptorLink::Kind::stream);
  link->MakeNonBlocking();
  link->PrepareTerminals();
  return link;
}

// What an open descriptor is when it cannot be a caller's connection (a terminal, or a stream
// socket connected to its peer); nothing when it can be one.
std::optional<std::string> NotAConnection(int fd) {
  if (fd == STDOUT_FILENO) return "the door's standard output";
  if (fd == STDERR_FILENO) return "the door's standard error";
  struct stat target {};
  if (::fstat(fd, &target) != 0) return "a descriptor that cannot be examined";
  if (S_ISREG(target.st_mode)) return "a regular file";
  if (S_ISDIR(target.st_mode)) return "a directory";
  if (S_ISFIFO(target.st_mode)) return "a pipe";
  if (S_ISCHR(target.st_mode)) {
    if (::isatty(fd) == 1) return std::nullopt;
    std::array<char, PATH_MAX> device{};
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(self.c_str(), device.data(), device.size() - 1);
    if (length <= 0) return "a device that is no terminal";
    return "the device " + std::string(device.data(), static_cast<std::size_t>(length)) +
           ", no terminal";
  }
  if (!S_ISSOCK(target.st_mode)) return "no terminal or socket";
  int type = 0;
  socklen_t size = sizeof type;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0) return "a socket of no known kind";
  if (type == SOCK_DGRAM) return "a datagram socket";
  if (type != SOCK_STREAM) return "a socket that carries no byte stream";
  int listening = 0;
  size = sizeof listening;
  if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening != 0) {
    return "a listening socket";
  }
  sockaddr_storage peer{};
  socklen_t peerSize = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) {
    return "a socket connected to nobody";
  }
  return std::nullopt;
}

// The descriptor DOOR32.SYS names (line 2): inherited from the host like fd:N, once it is known
// to be open and to be a connection: a file's bytes read as keys, or a socket nobody speaks on,
// would be a caller who is not there.
Opened OpenHandle(const LinkRequest& request, const std::string& name) {
  if (request.handleEmpty) {
    return Failure{"ERROR: The caller's link " + name +
                   ": line 2 of DOOR32.SYS is empty and names no handle!"};
  }
  if (!request.handle) {
    return Failure{"ERROR: The caller's link " + name +
                   " needs the drop file DOOR32.SYS (type code DOOR32)!"};
  }
  const std::int64_t handle = *request.handle;
  const std::string shown = "handle " + std::to_string(handle) + " of DOOR32.SYS";
  if (handle < 0 || handle > INT_MAX) {
    return Failure{"ERROR: The caller's link " + name + ": " + shown + " is no descriptor!"};
  }
  const int fd = static_cast<int>(handle);
  if (::fcntl(fd, F_GETFD) < 0) {
    return Failure{"ERROR: The caller's link " + name + ": " + shown + " is not open!"};
  }
  if (const std::optional<std::string> what = NotAConnection(fd)) {
    return Failure{"ERROR: The caller's link " + name + ": " + shown + " is " + *what +
                   ", not a caller's connection!"};
  }
  return OpenInherited(fd, fd, name + " (" + shown + ")");
}

Opened OpenTcp(const std::string& target, const std::string& name) {
  const auto hostPort = TcpHostPort(target);
  if (!hostPort) {
    return Failure{"ERROR: The caller's link " + name + " needs the form tcp:HOST:PORT!"};
  }
  const auto& [host, port] = *hostPort;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int failure = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); failure != 0) {
    return Failure{"ERROR: Unable to find the caller's link " + name + ": " +
                   ::gai_strerror(failure) + "!"};
  }
  int error = ECONNREFUSED;
  int fd = -1;
  for (const addrinfo* address = found; address != nullptr && fd < 0; address = address->ai_next) {
    fd = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                  address->ai_protocol);
    if (fd < 0) {
      error = errno;
      continue;
    }
    // Connecting without blocking, so an unreachable host costs a bounded wait only.
    int result = ::connect(fd, address->ai_addr, address->ai_addrlen);
    if (result != 0 && errno == EINPROGRESS) {
      struct pollfd ready {
        fd, POLLOUT, 0
      };
      if (::poll(&ready, 1, kConnectMilliseconds) == 1) {
        socklen_t length = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        result = error == 0 ? 0 : -1;
      } else {
        error = ETIMEDOUT;
      }
    } else if (result != 0) {
      error = errno;
    }
    if (result != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) return Reason("Unable to connect the caller's link", name, error);
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return std::make_unique<DescriptorLink>(fd, fd, true, DescriptorLink::Kind::stream);
}

class Opener final : public LinkOpener {
 public:
  Opener(std::optional<std::string> form, Console* console)
      : spec_(std::move(form)),
        console_(console),
        consoleFd_(console != nullptr ? console->PollFd() : -1) {}

  Opened Open(const LinkRequest& request) override {
    std::string name;
    bool telnet = false;
    if (spec_) {
      const std::string_view base = WithoutTelnet(*spec_);
      telnet = base.size() != spec_->size();
      name = std::string(base);
    } else if (request.onHandle) {
      name = std::string(kDoor32);
    } else if (request.standardStreams) {
      name = "stdio";
    } else if (request.comPort >= 1 && request.comPort <= 4) {
      name = "/dev/ttyS" + std::to_string(request.comPort - 1);
    } else {
      return Failure{"ERROR: No caller link for COM" + std::to_string(request.comPort) +
                     ": set TALLYPAY_LINK!"};
    }

    Opened opened = Failure{std::string()};
    if (name == "stdio") {
      opened = OpenInherited(STDIN_FILENO, STDOUT_FILENO, name);
    } else if (name == kDoor32) {
      opened = OpenHandle(request, name);
    } else if (const std::optional<int> fd = DescriptorNumber(name)) {
      opened = OpenInherited(*fd, *fd, name);
    } else if (name.rfind("tcp:", 0) == 0) {
      opened = OpenTcp(name.substr(4), name);
    } else if (name.rfind("fd:", 0) == 0 || name.empty()) {
      return Failure{"ERROR: The caller's link '" + name +
                     "' is no terminal, stdio, fd:N, door32 or tcp:HOST:PORT!"};
    } else {
      opened = OpenDevice(name);
    }
    if (!opened) return opened;
    std::unique_ptr<Link>* link = &*opened;

    // The sysop's keyboard must never take the caller's bytes, nor the caller see the console.
    const auto& descriptors = static_cast<const DescriptorLink&>(**link);
    if (SameObject(descriptors.In(), consoleFd_) || SameObject(descriptors.Out(), consoleFd_)) {
      console_->Withdraw();
      (*link)->Close();
      return Failure{"ERROR: The caller's link " + name + " is the sysop's console!"};
    }
    if (telnet) return std::make_unique<TelnetLink>(std::move(*link));
    return opened;
  }

 private:
  std::optional<std::string> spec_;
  Console* console_;
  int consoleFd_;
};

}  // namespace

std::unique_ptr<LinkOpener> MakeLinkOpener(std::optional<std::string> linkSpec, Console* console) {
  return std::make_unique<Opener>(std::move(linkSpec), console);
}

bool MayReachCaller(int fd, const std::optional<std::string>& linkSpec,
                    bool standardStreamsMayBeCallers) {
  if (standardStreamsMayBeCallers &&
      (SameObject(fd, STDIN_FILENO) || SameObject(fd, STDOUT_FILENO))) {
    return true;
  }
  if (!linkSpec) return false;
  const std::string_view base = WithoutTelnet(*linkSpec);
  if (const std::optional<int> number = DescriptorNumber(base)) return SameObject(fd, *number);
  // The handle DOOR32.SYS names is not known yet; the hosts that hand one over keep their log
  // on stderr, never a socket, so a socket there may be the caller's connection.
  if (base == kDoor32) {
    struct stat target {};
    return ::fstat(fd, &target) == 0 && S_ISSOCK(target.st_mode);
  }
  if (base.empty() || base == "stdio" || base.rfind("tcp:", 0) == 0) return false;
  // A terminal device: the same device node.
  struct stat device {};
  struct stat target {};
  return ::stat(std::string(base).c_str(), &device) == 0 && ::fstat(fd, &target) == 0 &&
         S_ISCHR(device.st_mode) && S_ISCHR(target.st_mode) && device.st_rdev == target.st_rdev;
}

}  // namespace tallypay
