// How long a remote caller waits for the intro: from the start of the real door to the first byte
// of its title screen, the caller on a socket (TALLYPAY_LINK=stdio), for a terminal that answers
// the cursor-position query at once, one that answers as a RIP terminal, and one that answers
// nothing. The reference is the same run with TALLYPAY_EMULATION=ansi, which asks nothing.
//   tallypay_intro_delay [--runs N] [--silent-runs N] [--trace] [BINARY]
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process_bench.h"
#include "support/door_fixture.h"
#include "support/pty_harness.h"

namespace tallypay::bench {

namespace {

constexpr double kAnsweringTargetMilliseconds = 50;
// One unanswered wait of 3 x 18 timer ticks at 38400 bps, with room for the start around it.
constexpr double kSilentTargetMilliseconds = 3500;

constexpr std::string_view kDetecting = "Detecting Emulation....";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kRipQuery = "\x1b[!";
// What the door sends to ask, each query erased again behind itself.
constexpr std::string_view kRipProbe = "\x1b[!\b \b\b \b\b \b";
constexpr std::string_view kAnsiProbe = "\x1b[6n\b \b\b \b\b \b\b \b";
constexpr std::string_view kRipAnswer = "RIPSCRIP015400";

enum class Terminal { ansi, rip, silent };

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// Where the intro begins in what the caller has received: the first byte after the detection
// line that is neither that line's end, a colour change nor a probe. Nothing while the bytes
// could still be one of those.
std::optional<std::size_t> IntroStart(std::string_view received) {
  const std::size_t line = received.find(kDetecting);
  if (line == std::string_view::npos) return std::nullopt;
  std::size_t at = line + kDetecting.size();
  bool lineEnded = false;
  for (;;) {
    if (at >= received.size()) return std::nullopt;
    const std::string_view rest = received.substr(at);
    std::vector<std::string_view> skipped = {kRipProbe, kAnsiProbe};
    if (!lineEnded) skipped.push_back(kLineEnd);
    bool skip = false;
    for (const std::string_view piece : skipped) {
      if (rest.starts_with(piece)) {
        at += piece.size();
        lineEnded = lineEnded || piece == kLineEnd;
        skip = true;
        break;
      }
      if (piece.starts_with(rest)) return std::nullopt;  // still arriving
    }
    if (skip) continue;
    // A colour change: ESC "[" digits and semicolons "m".
    if (rest.starts_with("\x1b[")) {
      const std::size_t end = rest.find_first_not_of("0123456789;", 2);
      if (end == std::string_view::npos) return std::nullopt;
      if (rest[end] == 'm') {
        at += end + 1;
        continue;
      }
    } else if (rest == "\x1b") {
      return std::nullopt;
    }
    return at;
  }
}

// The answers a terminal of the kind gives to the queries found in bytes, in their order.
std::string Answers(Terminal terminal, std::string_view bytes) {
  std::string answers;
  for (std::size_t at = bytes.find('\x1b'); at != std::string_view::npos;
       at = bytes.find('\x1b', at + 1)) {
    const std::string_view rest = bytes.substr(at);
    if (rest.starts_with(kRipQuery) && terminal == Terminal::rip) answers += kRipAnswer;
    if (rest.starts_with(kAnsiQuery) && terminal != Terminal::silent) answers += kCursorReport;
  }
  return answers;
}

struct Run {
  std::optional<double> milliseconds;  // nothing when no intro came
  std::string received;
};

Run StartToIntro(const std::string& binary, Terminal terminal, bool emulationGiven) {
  testing::DoorProcess door(binary);
  WriteDoorFiles(door.Dir(), true);
  // The intro shown, not bypassed.
  door.Dir().Write("TALLYPAY.DAT", testing::ChargeConfigText(testing::SampleItems(), "SHOW"));
  door.SetEnv("TALLYPAY_CONSOLE", "none");
  if (emulationGiven) door.SetEnv("TALLYPAY_EMULATION", "ansi");
  testing::Peer& caller = door.UseStdioSocketLink();
  std::size_t answered = 0;  // bytes whose queries have been answered
  const Clock::time_point start = Clock::now();
  door.Start({"door.cfg"});
  std::optional<Clock::time_point> intro;
  const bool reached = caller.WaitUntil([&] {
    const std::string& received = caller.Received();
    // A query cut off at the end of this read is answered at the next one.
    const std::size_t whole = received.size() - std::min<std::size_t>(received.size(), 3);
    if (whole > answered) {
      const std::string answers = Answers(terminal, std::string_view(received).substr(0, whole));
      const std::string earlier = Answers(terminal, std::string_view(received).substr(0, answered));
      if (answers.size() > earlier.size()) (void)caller.Send(answers.substr(earlier.size()));
      answered = whole;
    }
    if (IntroStart(received)) intro = Clock::now();
    return intro.has_value();
  });
  Run run;
  run.received = caller.Received();
  if (reached && intro) run.milliseconds = Milliseconds(*intro - start);
  door.Signal(SIGTERM);
  (void)door.WaitExit();
  return run;
}

const char* TerminalName(Terminal terminal) {
  switch (terminal) {
    case Terminal::ansi:
      return "answers the cursor query at once";
    case Terminal::rip:
      return "answers as a RIP terminal";
    case Terminal::silent:
      return "answers nothing";
  }
  return "";
}

}  // namespace

}  // namespace tallypay::bench

int main(int argc, char** argv) {
  using namespace tallypay::bench;
  std::string binary = TALLYPAY_BINARY;
  int runs = 20;
  int silentRuns = 5;
  bool trace = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--trace") {
      trace = true;
    } else if (argument == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (argument == "--silent-runs" && i + 1 < argc) {
      silentRuns = std::max(1, std::atoi(argv[++i]));
    } else {
      binary = argument;
    }
  }
  std::printf(
      "start to the intro's first byte of %s, remote call on a socket, median of %d runs (%d for "
      "the silent terminal)\n",
      binary.c_str(), runs, silentRuns);

  auto median = [&](Terminal terminal, bool emulationGiven, int count) -> std::optional<double> {
    std::vector<double> times;
    for (int run = 0; run < count; ++run) {
      const Run result = StartToIntro(binary, terminal, emulationGiven);
      if (trace && run == 0) PrintOutput(result.received);
      if (!result.milliseconds) {
        std::printf("\nno intro came for a terminal that %s; the caller got:\n",
                    TerminalName(terminal));
        PrintOutput(result.received);
        return std::nullopt;
      }
      times.push_back(*result.milliseconds);
    }
    return Median(times);
  };

  const std::optional<double> reference = median(Terminal::silent, true, runs);
  if (!reference) return 1;
  for (const Terminal terminal : {Terminal::ansi, Terminal::rip, Terminal::silent}) {
    const bool silent = terminal == Terminal::silent;
    const std::optional<double> time = median(terminal, false, silent ? silentRuns : runs);
    if (!time) return 1;
    const double target = silent ? kSilentTargetMilliseconds : kAnsweringTargetMilliseconds;
    PrintFigure(
        std::string("remote call, start to the intro, a terminal that ") + TerminalName(terminal),
        *time, "ms", "below " + std::to_string(static_cast<int>(target)), *time < target);
    PrintReference("the same call with TALLYPAY_EMULATION=ansi (no query)", *reference, "ms");
    PrintRatio(*reference > 0 ? *time / *reference : 0);
  }
  return 0;
}
