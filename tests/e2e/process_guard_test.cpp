// What the door's process stands up to from the first instant, seen from outside the real binary:
// a caller's ^C and ^\ on a line-buffered pseudo-terminal that is the door's controlling terminal,
// core dumps enabled by the host, and a file-size limit that the order line would pass.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "support/door_fixture.h"
#include "support/pty_harness.h"
#include "support/purchase_scripts.h"
#include "support/sf_call.h"

namespace tallypay::testing {
namespace {

const std::string kAnsiProbe = "\x1b[6n";

void WriteDoorFiles(DoorProcess& door) {
  WriteSfCall(door, SfDoorsFields{.baudRate = 38400, .comPort = 1});
}

std::string ProcFile(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The field of /proc/PID/status, e.g. "SigIgn".
std::string StatusField(pid_t pid, const std::string& field) {
  std::istringstream status(ProcFile(pid, "status"));
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return line.substr(field.size() + 1);
  }
  return "";
}

bool Ignores(pid_t pid, int signal) {
  const unsigned long long ignored = std::stoull(StatusField(pid, "SigIgn"), nullptr, 16);
  return (ignored >> (signal - 1)) & 1;
}

// On a terminal in its line-buffered mode the caller's ^C and ^\ are SIGINT and SIGQUIT to the
// door, which has not yet made the line raw in its first milliseconds. The first instant the door
// can answer for is the start of its main (before it, the program is still being loaded): the
// test waits for the process to get there, as its signal dispositions show, and from then on
// sends ^C and ^\ without a pause until the door probes the caller's terminal.
TEST(CallerInterrupts, FromTheFirstInstantOnALineBufferedTerminalTheyDoNotEndTheDoor) {
  DoorProcess door(TALLYPAY_BINARY);
  WriteDoorFiles(door);
  Peer& caller = door.UseHostPty();
  door.SetEnv("TALLYPAY_LINK", "stdio");
  door.Start({"door.cfg"});
  // A door that never ignores them shows itself by getting on with the call.
  const auto deadline = std::chrono::steady_clock::now() + kGenerousWait;
  // On a busy machine the door may probe before its dispositions are seen: the probe seen here
  // is the one waited for below.
  bool probed = false;
  while (!Ignores(door.Pid(), SIGINT) && std::chrono::steady_clock::now() < deadline &&
         !(probed = caller.WaitFor(kAnsiProbe, std::chrono::milliseconds(1)))) {
  }
  ASSERT_TRUE(Ignores(door.Pid(), SIGINT) && Ignores(door.Pid(), SIGQUIT))
      << "SigIgn:" << StatusField(door.Pid(), "SigIgn");
  for (int burst = 0; burst < 1000 && !probed && door.Running(); ++burst) {
    ASSERT_TRUE(caller.Send("\x03\x1c\x03\x1c"));
    probed = caller.WaitFor(kAnsiProbe, std::chrono::milliseconds(1));
    (void)door.WaitExit(std::chrono::milliseconds(0));
  }
  if (!probed && door.Running()) probed = caller.WaitFor(kAnsiProbe);
  if (const auto ended = door.WaitExit(std::chrono::milliseconds(0))) {
    FAIL() << "the door ended: exit " << ended->code << ", signal " << ended->signal;
  }
  ASSERT_TRUE(probed) << caller.Received();
  ASSERT_TRUE(caller.Send("\x1b[1;1R"));
  ASSERT_TRUE(caller.WaitFor("Commands [")) << caller.Received();
  // The kernel drops a terminal's ^Z for the door's process group here (no parent in its
  // session), as it would not under a host's shell: the disposition is what shows it.
  EXPECT_TRUE(Ignores(door.Pid(), SIGTSTP));
  ASSERT_TRUE(caller.Send("q"));
  const auto status = door.WaitExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->Exited(1)) << "exit " << status->code << ", signal " << status->signal;
}

// This thread's effective capabilities without CAP_SYS_PTRACE while it lives: /proc/PID/mem of
// a process that is not dumpable then refuses it, root or not, while that of a dumpable process
// of the same user, whose capabilities are no more than this thread's, opens.
class WithoutPtraceCapability {
 public:
  WithoutPtraceCapability() {
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[CAP_SYS_PTRACE / 32].effective &= ~(1u << (CAP_SYS_PTRACE % 32));
    lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~WithoutPtraceCapability() {
    if (lowered_) (void)::syscall(SYS_capset, &header_, saved_);
  }
  WithoutPtraceCapability(const WithoutPtraceCapability&) = delete;
  WithoutPtraceCapability& operator=(const WithoutPtraceCapability&) = delete;
  [[nodiscard]] bool Lowered() const { return lowered_; }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2] = {};
  bool lowered_ = false;
};

// In a child: gives up CAP_SYS_PTRACE, as the door is started without it.
void GiveUpPtrace() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return;
  for (auto& set : data) {
    set.effective &= ~(1u << (CAP_SYS_PTRACE % 32));
    set.permitted &= ~(1u << (CAP_SYS_PTRACE % 32));
  }
  (void)::syscall(SYS_capset, &header, data);
}

bool MemoryOpens(pid_t pid) {
  const int fd = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

// The soft limit in the "Max core file size" line of /proc/PID/limits.
std::string CoreSoftLimit(pid_t pid) {
  std::istringstream limits(ProcFile(pid, "limits"));
  std::string line;
  while (std::getline(limits, line)) {
    if (line.rfind("Max core file size", 0) != 0) continue;
    std::istringstream fields(line.substr(std::string("Max core file size").size()));
    std::string soft;
    fields >> soft;
    return soft;
  }
  return "";
}

// The door holds card numbers in memory: with core dumps enabled by whoever started it, it still
// leaves none (core-file size limit 0, and not dumpable).
TEST(CoreDumps, AreOffInTheRunningDoor) {
  rlimit core{};
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &core), 0);
  DoorProcess door(TALLYPAY_BINARY);
  WriteDoorFiles(door);
  door.SetEnv("TALLYPAY_CONSOLE", "none");
  Peer& caller = door.UseStdioSocketLink();
  door.SetLimit(RLIMIT_CORE, core.rlim_max);
  door.DropCapability(CAP_SYS_PTRACE);
  door.Start({"door.cfg"});
  ASSERT_TRUE(caller.WaitFor(kAnsiProbe)) << door.Stderr();

  if (core.rlim_max == 0) std::cout << "(core dumps are off here whatever the door does)\n";
  EXPECT_EQ(CoreSoftLimit(door.Pid()), "0") << ProcFile(door.Pid(), "limits");

  // A dumpable process of this test's own, to show that the check can tell the two apart: it
  // says when it has given up the capability.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t control = ::fork();
  ASSERT_GE(control, 0);
  if (control == 0) {
    GiveUpPtrace();
    (void)!::write(ready[1], "r", 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  (void)!::read(ready[0], &byte, 1);
  ::close(ready[0]);
  {
    WithoutPtraceCapability withoutPtrace;
    const bool controlOpens = MemoryOpens(control);
    const bool doorOpens = MemoryOpens(door.Pid());
    ::kill(control, SIGKILL);
    ::waitpid(control, nullptr, 0);
    if (!withoutPtrace.Lowered() || !controlOpens) {
      door.Signal(SIGTERM);
      GTEST_SKIP() << "this system refuses /proc/PID/mem of a dumpable child too: the dumpable "
                      "flag cannot be seen from outside here";
    }
    EXPECT_FALSE(doorOpens) << "the door is dumpable";
  }
  door.Signal(SIGTERM);
  ASSERT_TRUE(door.WaitExit());
}

// Started under a file-size limit (and SIGXFSZ at its default action) that the order line would
// pass: the write fails with EFBIG rather than killing the door halfway, the part that went in is
// taken back, and the door ends with the error number.
TEST(FileSizeLimit, TheOrderLineIsWholeOrAbsentAndTheDoorEndsWithEfbig) {
  std::string earlier;
  for (int n = 1; n <= 40; ++n) earlier += "\"an earlier order " + std::to_string(n) + "\"\r\n";
  DoorProcess door(TALLYPAY_BINARY);
  WriteDoorFiles(door);
  door.Dir().Write("ORDERS.TXT", earlier);
  door.SetEnv("TALLYPAY_CONSOLE", "none");
  Peer& caller = door.UseStdioSocketLink();
  door.SetLimit(RLIMIT_FSIZE, earlier.size() + 40);
  door.Start({"door.cfg"});
  ASSERT_TRUE(caller.WaitFor(kAnsiProbe)) << door.Stderr();
  ASSERT_TRUE(caller.Send("\x1b[1;1R"));
  ASSERT_TRUE(caller.WaitFor("Commands [")) << caller.Received();
  ASSERT_TRUE(caller.Type(LinkCardPurchase().steps));
  const auto status = door.WaitExit();
  ASSERT_TRUE(status) << caller.Received();
  EXPECT_TRUE(status->Exited(EFBIG)) << "exit " << status->code << ", signal " << status->signal;
  EXPECT_EQ(door.Dir().Read("ORDERS.TXT"), earlier);
}

}  // namespace
}  // namespace tallypay::testing
