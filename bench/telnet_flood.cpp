// Memory of the real door under a telnet negotiation flood from a caller who never reads: the
// door on a raw telnet link (TALLYPAY_LINK=stdio,telnet on a socket pair) gets MiB of alternating
// IAC DO ECHO / IAC DONT ECHO, each of which changes where the echo option stands and so calls for
// an answer that cannot be sent. The figure is the door's peak resident set (VmHWM) once it has
// read everything; the reference is the same run with as many bytes of IAC NOP, which the door
// reads and never answers.
//   tallypay_telnet_flood [--megabytes N] [BINARY]
#include <linux/sockios.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "process_bench.h"
#include "support/pty_harness.h"

namespace tallypay::bench {

namespace {

constexpr double kTargetMegabytes = 10;
// The door stopped reading when nothing more goes into the socket for this long.
constexpr int kStallMilliseconds = 10000;

struct FloodRun {
  double peakKilobytes = 0;
  double sentMegabytes = 0;
  std::string trouble;  // why the run did not go as planned, or empty
};

// Sends pattern repeated up to megabytes MiB, without ever reading, then waits until the door
// has read all of it.
FloodRun Flood(const std::string& binary, const std::string& pattern, int megabytes) {
  testing::DoorProcess door(binary);
  WriteDoorFiles(door.Dir(), true);
  door.SetEnv("TALLYPAY_CONSOLE", "none");
  testing::Peer& caller = door.UseStdioSocketLink(",telnet");
  door.Start({"door.cfg"});
  FloodRun run;
  // The door's offers and its ANSI probe are the last bytes this caller ever reads.
  if (!caller.WaitFor(kAnsiQuery)) {
    run.trouble = "no ANSI probe came";
    return run;
  }
  std::string block;
  while (block.size() < 65536) block += pattern;
  const double total = megabytes * 1048576.0;
  double sent = 0;
  while (sent < total) {
    const ssize_t n = ::send(caller.Fd(), block.data(), block.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<double>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      run.trouble = "the door ended the call";
      break;
    }
    struct pollfd ready {
      caller.Fd(), POLLOUT, 0
    };
    if (::poll(&ready, 1, kStallMilliseconds) == 0) {
      run.trouble = "the door stopped reading";
      break;
    }
  }
  // What is still in the socket is not yet read by the door.
  for (int waited = 0; waited < kStallMilliseconds; waited += 10) {
    int unread = 0;
    if (::ioctl(caller.Fd(), SIOCOUTQ, &unread) != 0 || unread == 0) break;
    ::usleep(10000);
  }
  run.sentMegabytes = sent / 1048576.0;
  run.peakKilobytes = PeakResidentKilobytes(door.Pid()).value_or(0);
  door.Signal(SIGTERM);
  (void)door.WaitExit();
  return run;
}

}  // namespace

}  // namespace tallypay::bench

int main(int argc, char** argv) {
  using namespace tallypay::bench;
  std::string binary = TALLYPAY_BINARY;
  int megabytes = 64;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--megabytes" && i + 1 < argc) {
      megabytes = std::max(1, std::atoi(argv[++i]));
    } else {
      binary = argument;
    }
  }
  std::printf("telnet negotiation flood of %d MiB into %s, the caller never reading\n", megabytes,
              binary.c_str());
  const std::string doEcho = "\xff\xfd\x01", dontEcho = "\xff\xfe\x01", nop = "\xff\xf1";
  const FloodRun flood = Flood(binary, doEcho + dontEcho, megabytes);
  const FloodRun quiet = Flood(binary, nop + nop + nop, megabytes);
  for (const FloodRun* run : {&flood, &quiet}) {
    if (!run->trouble.empty()) {
      std::printf("  (%s after %.1f MiB)\n", run->trouble.c_str(), run->sentMegabytes);
    }
  }
  const double megabytesPeak = flood.peakKilobytes / 1024.0;
  PrintFigure("Peak resident memory (VmHWM), DO ECHO / DONT ECHO flood", megabytesPeak, "MiB",
              "< 10 MB", megabytesPeak * 1.048576 < kTargetMegabytes);
  PrintReference("the same volume of IAC NOP", quiet.peakKilobytes / 1024.0, "MiB");
  PrintRatio(quiet.peakKilobytes > 0 ? flood.peakKilobytes / quiet.peakKilobytes : 0);
  std::printf("  sent       %12.1f MiB of negotiations, %.1f MiB of NOP\n", flood.sentMegabytes,
              quiet.sentMegabytes);
  return 0;
}
