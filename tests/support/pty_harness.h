// Runs of the real door binary for end-to-end tests: a scratch door directory, a clean
// environment, the sysop's console on a pseudo-terminal and the caller on a pseudo-terminal, a
// socket on the standard streams, an inherited socket or a TCP connection. The test holds the far
// end of each (a Peer), sends bytes, waits for expected output with generous time-outs (never for
// a fixed time), hangs up, sends signals, collects the exit status and reads back the console's
// terminal settings.
//
// Typical use:
//   DoorProcess door(TALLYPAY_BINARY);
//   door.Dir().Write("door.cfg", ...);
//   Peer& caller = door.UsePtyLink();          // TALLYPAY_LINK = the slave's path
//   door.Start({"door.cfg"});
//   ASSERT_TRUE(caller.WaitFor("\x1b[6n"));
//   caller.Send("\x1b[1;1R");
//   const auto status = door.WaitExit();
//   ASSERT_TRUE(status && status->Exited(0));
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/temp_dir.h"
#include "support/typed_steps.h"
#include "support/vterm_screen.h"

namespace tallypay::testing {

// Long enough for a loaded two-core CI machine; a passing run never waits this long.
inline constexpr std::chrono::milliseconds kGenerousWait{30000};

// The test's end of one connection to the door: a pseudo-terminal master or a socket. Owns the
// descriptor. Everything read is kept; WaitFor consumes up to the end of each match, so a text
// expected twice is waited for twice.
class Peer {
 public:
  // charset: what the far end sends, for Screen(): the door's code page 437 bytes on a caller's
  // link, UTF-8 from ncurses on a console.
  explicit Peer(int fd, VtermScreen::Charset charset = VtermScreen::Charset::cp437, int rows = 25,
                int columns = 80);
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  ~Peer();

  [[nodiscard]] int Fd() const { return fd_; }
  // Writes all the bytes (waiting for room); false when the other end is gone.
  bool Send(std::string_view bytes);
  // Reads until `text` occurs after the last match, or the time-out passes or the other end
  // closes. True when it was found; what was read stays in Received() either way.
  bool WaitFor(std::string_view text, std::chrono::milliseconds timeout = kGenerousWait);
  // Reads until done() holds (checked after every chunk, and once before reading), the
  // time-out passes or the other end closes.
  bool WaitUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = kGenerousWait);
  // Reads until the other end closes (end of file, hang-up); false after the time-out.
  bool WaitForClose(std::chrono::milliseconds timeout = kGenerousWait);
  // Takes whatever has arrived without waiting.
  void Drain();
  // Closes this end: for a pseudo-terminal master, a hang-up of the line.
  void HangUp();
  // For a socket: ends what this side sends (the door reads end of input) while what the door
  // sends can still be read.
  void ShutdownWrite();
  [[nodiscard]] bool Closed() const { return fd_ < 0 || endOfInput_; }

  [[nodiscard]] const std::string& Received() const { return received_; }
  // What the screen was given of it (without telnet commands).
  [[nodiscard]] const std::string& ScreenReceived() const { return screenReceived_; }
  // What arrived after the last WaitFor match.
  [[nodiscard]] std::string_view Unmatched() const;
  // The received bytes drawn by an xterm-family terminal (libvterm) of the peer's size.
  [[nodiscard]] const VtermScreen& Screen() const { return screen_; }
  // The peer plays the caller's terminal: its screen takes the bytes in the character set given,
  // and what the terminal answers (the position reports the door's probes ask for) is sent back
  // as it comes.
  void AnswerAsTerminal(VtermScreen::Charset charset);
  // The peer is a telnet client: the door's commands are taken out before the screen draws the
  // bytes (Received() keeps them), and a doubled 255 is one.
  void SpeakTelnet() { telnet_ = true; }
  // The far end's window resized (for a pseudo-terminal, DoorProcess::ResizeConsole).
  void ResizeScreen(int rows, int columns) { screen_.Resize(rows, columns); }
  // Waits until a row of the screen contains the text (UTF-8).
  bool WaitForRow(int row, std::string_view text,
                  std::chrono::milliseconds timeout = kGenerousWait);
  // Sends the steps, each once the box that ends the one before has come: in the bytes received
  // (the door's own, in the peer's character set), or for a console drawn by ncurses on the
  // screen (then two boxes in a row must not show the same value).
  enum class BoxSeen { inBytes, onScreen };
  bool Type(const std::vector<TypedStep>& steps, BoxSeen seen = BoxSeen::inBytes);

 private:
  // One read of at most the remaining time; false on time-out or end of input.
  bool ReadSome(std::chrono::steady_clock::time_point deadline);

  // The bytes for the screen: telnet commands taken out when the peer speaks telnet.
  [[nodiscard]] std::string ScreenBytes(std::string_view bytes);

  int fd_;
  bool endOfInput_ = false;
  bool answering_ = false;
  bool telnet_ = false;
  enum class TelnetState {
    data,
    command,
    option,
    sub,
    subCommand
  } telnetState_ = TelnetState::data;
  std::string received_;
  std::string screenReceived_;
  std::size_t matched_ = 0;
  VtermScreen screen_;
};

struct ExitStatus {
  bool exited = false;  // false: ended by a signal
  int code = -1;        // the exit code when exited
  int signal = 0;       // the signal when not exited
  [[nodiscard]] bool Exited(int expected) const { return exited && code == expected; }
};

// A listening TCP socket on 127.0.0.1, for the tcp: link form.
class TcpListener {
 public:
  TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;
  ~TcpListener();
  [[nodiscard]] int Port() const { return port_; }
  // "tcp:127.0.0.1:PORT"
  [[nodiscard]] std::string LinkSpec() const;
  // The next connection, or nothing after the time-out.
  std::unique_ptr<Peer> Accept(std::chrono::milliseconds timeout = kGenerousWait);

 private:
  int fd_ = -1;
  int port_ = 0;
};

class DoorProcess {
 public:
  // binary: the door program (TALLYPAY_BINARY in the end-to-end tests).
  explicit DoorProcess(std::string binary);
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;
  // Kills a door that is still running.
  ~DoorProcess();

  // The door's directory (its working directory unless another one is set below).
  [[nodiscard]] TempDir& Dir() { return dir_; }
  // Runs the door in a directory shared with other doors (several nodes of one BBS) instead;
  // Dir() stays this node's own (for its drop file).
  void SetWorkingDirectory(std::filesystem::path dir) { workDir_ = std::move(dir); }
  // Environment of the run: PATH, HOME, TERM=xterm-256color and LANG=C.UTF-8 and nothing of the
  // test's own, plus what is set here (an empty value removes a variable).
  void SetEnv(const std::string& name, const std::string& value);

  // The sysop's console on a new pseudo-terminal of the given size: the door's controlling
  // terminal, and its standard streams unless a link form below takes them (then the console
  // is named by TALLYPAY_CONSOLE). Closing the Peer hangs the console up (SIGHUP).
  Peer& UseConsolePty(int rows = 25, int columns = 80);
  // The caller on a new pseudo-terminal: TALLYPAY_LINK is the slave's path, opened by the door.
  // The harness keeps a slave descriptor open so the line exists before the door opens it.
  Peer& UsePtyLink(std::string_view suffix = "");
  // The caller on one end of a socket pair that is the door's standard input and output;
  // TALLYPAY_LINK=stdio plus the suffix (",telnet").
  Peer& UseStdioSocketLink(std::string_view suffix = "");
  // The caller on a pseudo-terminal slave as the door's standard input and output, in the
  // slave's default line-buffered echo mode; TALLYPAY_LINK=stdio plus the suffix.
  Peer& UseStdioPtyLink(std::string_view suffix = "");
  // The caller on one end of a socket pair inherited as descriptor fd; TALLYPAY_LINK=fd:N plus
  // the suffix.
  Peer& UseFdSocketLink(int fd, std::string_view suffix = "");
  // The caller on one end of a socket pair inherited as descriptor fd (above 2), with stdin the
  // null device, as a host hands a socket door its connection: TALLYPAY_LINK is not set, the
  // drop file names the descriptor.
  Peer& UseInheritedSocket(int fd);
  // The door inherits descriptor fd (taken over: closed here once the door has started) as
  // descriptor target (above 2), as a host hands over a connection, for one that is none.
  void InheritAs(int fd, int target);
  // The door's standard input is the null device open for reading and writing, as daemon(3)
  // leaves a detached server's standard streams (not only for reading).
  void NullInputBothWays() { nullInputBothWays_ = true; }
  // As Linux hosts start a door: the caller on a pseudo-terminal slave that is the door's
  // controlling terminal and its standard input, output and error, in the slave's default
  // line-buffered echo mode; TALLYPAY_LINK and TALLYPAY_CONSOLE are not set.
  Peer& UseHostPty();

  // The door runs as this user, with these groups (the harness must run as root to ask it).
  void RunAs(uid_t user, gid_t group, std::vector<gid_t> groups = {});
  // The door starts with this soft limit (setrlimit) on the resource; the hard limit stays.
  void SetLimit(int resource, rlim_t soft);
  // The door starts without this capability (gone from the bounding set, so a door run as root
  // does not get it back at exec either); nothing changes for a door run as another user.
  void DropCapability(int capability);

  // The door may map at most this many bytes (RLIMIT_AS), so that one that would grow without
  // bound fails at once instead of taking the machine's memory. Not under the address
  // sanitizer, which maps far more than it uses.
  void LimitAddressSpace(std::size_t bytes);

  // Starts the binary with the arguments after the program name. The door finds every signal
  // at its default action, as a host that resets them leaves it.
  void Start(const std::vector<std::string>& arguments);
  void Signal(int signal);
  // The exit status once the door has ended, or nothing after the time-out.
  std::optional<ExitStatus> WaitExit(std::chrono::milliseconds timeout = kGenerousWait);
  [[nodiscard]] bool Running() const { return pid_ > 0 && !status_; }
  // The door's process id once started (for readings of /proc), else -1.
  [[nodiscard]] pid_t Pid() const { return pid_; }

  // What the door wrote to stderr (captured in a file).
  [[nodiscard]] std::string Stderr() const;
  // The console pseudo-terminal's settings now, and as they were before the door started.
  [[nodiscard]] termios ConsoleTermios() const;
  [[nodiscard]] const termios& ConsoleTermiosAtStart() const { return consoleAtStart_; }
  // The termios of the slave of a pseudo-terminal link, now and before the start, and for a
  // stdio one the descriptor flags (O_NONBLOCK...) of the open file the door got as its
  // standard streams.
  [[nodiscard]] termios LinkTermios() const;
  [[nodiscard]] const termios& LinkTermiosAtStart() const { return linkAtStart_; }
  [[nodiscard]] int LinkDescriptorFlags() const;
  // Sets the link pseudo-terminal up as a host might have left it (before Start).
  void SetLinkTermios(const termios& settings);
  // The console's window resized by the sysop: the door is told (SIGWINCH) as by a terminal
  // emulator.
  void ResizeConsole(int rows, int columns);
  // The slave paths of the console and of a pseudo-terminal link.
  [[nodiscard]] const std::string& ConsolePath() const { return console_.slavePath; }
  [[nodiscard]] const std::string& LinkPath() const { return linkTerminal_.slavePath; }

 private:
  struct Terminal {
    std::unique_ptr<Peer> master;
    int slave = -1;
    std::string slavePath;
  };
  Terminal OpenTerminal(VtermScreen::Charset charset, int rows, int columns);

  std::string binary_;
  TempDir dir_;
  std::filesystem::path workDir_;  // empty: dir_
  TempDir captures_;
  std::vector<std::pair<std::string, std::string>> environment_;
  std::vector<std::pair<int, rlim_t>> limits_;
  std::vector<int> droppedCapabilities_;
  Terminal console_;
  Terminal linkTerminal_;
  std::unique_ptr<Peer> linkPeer_;
  int linkChildFd_ = -1;   // the door's end of a socket link
  int linkTargetFd_ = -1;  // where the child gets it: 0 for stdio, N for fd:N
  bool hostPty_ = false;   // the link's terminal is also stderr and the controlling terminal
  bool nullInputBothWays_ = false;
  termios consoleAtStart_{};
  termios linkAtStart_{};
  std::size_t addressSpaceLimit_ = 0;
  std::optional<uid_t> user_;
  gid_t group_ = 0;
  std::vector<gid_t> groups_;
  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
};

// True when two settings are the same in every flag, the control characters and the speeds.
[[nodiscard]] bool SameTermios(const termios& a, const termios& b);
// The flags and control characters as text, for failure messages.
[[nodiscard]] std::string DescribeTermios(const termios& settings);

}  // namespace tallypay::testing
