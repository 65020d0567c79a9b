// Programs of the sysop's on the real system: run without a shell or arguments, told what they
// are given in their environment, and stopped with everything they started when they hang.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/posix/posix_command_runner.h"
#include "support/child_process.h"
#include "support/pty_harness.h"
#include "support/temp_dir.h"

namespace tallypay {
namespace {

using testing::TempDir;

// Writes the body under a /bin/sh line and returns the path to run. The default mode makes it
// executable; passing 0644 gives a script that exists but cannot be started.
std::filesystem::path Script(const TempDir& dir, std::string_view name, std::string_view body,
                             mode_t mode = 0755) {
  const auto path = dir.Write(name, "#!/bin/sh\n" + std::string(body));
  ::chmod(path.c_str(), mode);
  return path;
}

PosixCommandRunner Runner() {
  // A sigset_t has no defined contents until sigemptyset fills it, so that call must come before
  // the mask is handed over.
  sigset_t mask;
  sigemptyset(&mask);
  return PosixCommandRunner(-1, mask);
}

// Each row fixes all three fields of the outcome: code holds the exit code or the signal number (3
// for "exit 3", 9 for "kill -9"), and error holds the errno of a failed start, being 0 once the
// program ran.
TEST(CommandRunner, ExitCodesSignalsAndProgramsThatCannotStart) {
  const TempDir dir;
  const struct {
    const char* name;
    std::filesystem::path program;
    CommandOutcome::Kind kind;
    int code;
    int error;
  } cases[] = {
      {"success", Script(dir, "ok", "exit 0\n"), CommandOutcome::Kind::exited, 0, 0},
      {"failure", Script(dir, "fails", "exit 3\n"), CommandOutcome::Kind::exited, 3, 0},
      {"killed", Script(dir, "killed", "kill -9 $$\n"), CommandOutcome::Kind::signalled, 9, 0},
      {"missing", dir.Path() / "nothing-here", CommandOutcome::Kind::notStarted, 0, ENOENT},
      {"not executable", Script(dir, "plain", "exit 0\n", 0644), CommandOutcome::Kind::notStarted,
       0, EACCES},
  };
  PosixCommandRunner runner = Runner();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandOutcome outcome = runner.Run(c.program, {}, std::chrono::seconds(30));
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.code, c.code);
    EXPECT_EQ(outcome.error, c.error);
  }
}

// A host may start the door with SIGCHLD ignored, which has the kernel reap children unseen: the
// program's exit status must still be its own, never a success made up.
TEST(CommandRunner, AFailureIsReportedUnderAHostThatIgnoresSigchld) {
  const TempDir dir;
  const std::filesystem::path failing = Script(dir, "fails", "exit 3\n");
  const testing::ChildEnd end = testing::RunInChild([&] {
    ::signal(SIGCHLD, SIG_IGN);
    PosixCommandRunner runner = Runner();
    const CommandOutcome outcome = runner.Run(failing, {}, std::chrono::seconds(30));
    const bool reported = outcome.kind == CommandOutcome::Kind::exited && outcome.code == 3;
    // And the door's own disposition is as the host left it.
    struct sigaction after {};
    ::sigaction(SIGCHLD, nullptr, &after);
    return reported && after.sa_handler == SIG_IGN ? 0 : 1;
  });
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
}

TEST(CommandRunner, TheVariablesJoinTheEnvironmentAndWin) {
  const TempDir dir;
  ::setenv("TALLYPAY_LEVEL", "from the door's own environment", 1);
  ::setenv("TALLYPAY_KEPT", "kept", 1);
  // The script does the checking itself: the && chain stops at the first test that fails, so exit
  // code 0 means no arguments, the passed level 100 in place of the inherited text, the untouched
  // variable kept, the space in 'A B' preserved, and standard input on /dev/null.
  const auto program = Script(dir, "show",
                              "[ \"$#\" = 0 ] && [ \"$TALLYPAY_LEVEL\" = 100 ] && "
                              "[ \"$TALLYPAY_KEPT\" = kept ] && [ \"$TALLYPAY_NAME\" = 'A B' ] && "
                              "[ \"$(readlink /proc/self/fd/0)\" = /dev/null ]\n");
  PosixCommandRunner runner = Runner();
  const CommandOutcome outcome = runner.Run(
      program, {{"TALLYPAY_LEVEL", "100"}, {"TALLYPAY_NAME", "A B"}}, std::chrono::seconds(30));
  ::unsetenv("TALLYPAY_LEVEL");
  ::unsetenv("TALLYPAY_KEPT");
  EXPECT_EQ(outcome.kind, CommandOutcome::Kind::exited);
  EXPECT_EQ(outcome.code, 0);
}

// Gone, or a zombie waiting for its new parent to reap it.
bool Stopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;
  // The state letter follows the parenthesised program name, which may itself contain ')', hence
  // the search from the end. In "123 (sleep) Z 1" the last ')' is at 10 and the state at 12.
  const std::size_t end = text.rfind(')');
  return end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'Z';
}

// A program that never ends is stopped at its limit, and so is what it started.
TEST(CommandRunner, AHangingProgramIsStoppedWithItsChildren) {
  const TempDir dir;
  const auto pidFile = dir.Path() / "child.pid";
  // The shell records its background child's pid, then waits on it, so both are still running when
  // the limit of 3 seconds passes.
  const auto program =
      Script(dir, "hangs", "sleep 1000 &\necho $! > '" + pidFile.string() + "'\nwait\n");
  PosixCommandRunner runner = Runner();
  const CommandOutcome outcome = runner.Run(program, {}, std::chrono::seconds(3));
  EXPECT_EQ(outcome.kind, CommandOutcome::Kind::timedOut);
  ASSERT_TRUE(dir.Has("child.pid"));
  const pid_t child = std::stoi(dir.Read("child.pid"));
  const auto deadline = std::chrono::steady_clock::now() + testing::kGenerousWait;
  // The child's end may show in /proc only a little after Run returns, so it is polled up to a
  // deadline.
  while (!Stopped(child) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(Stopped(child));
}

// A hang-up or a termination signal does not wait for the program: it is stopped at once with
// what it started, whether it ends when asked or ignores SIGTERM.
TEST(CommandRunner, AProgramIsStoppedWithItsChildrenOnceTheDoorIsToldToEnd) {
  const struct {
    const char* name;
    const char* before;  // the script's first lines
  } cases[] = {
      {"ends when asked", ""},
      {"ignores SIGTERM", "trap '' TERM\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    const auto pidFile = dir.Path() / "child.pid";
    const auto program =
        Script(dir, "hangs",
               std::string(c.before) + "sleep 1000 &\necho $! > '" + pidFile.string() +
                   ".new'\nmv '" + pidFile.string() + ".new' '" + pidFile.string() + "'\nwait\n");
    sigset_t mask;
    sigemptyset(&mask);
    // The door is told to end once the program has started its child.
    PosixCommandRunner runner(-1, mask, [&] { return dir.Has("child.pid"); });
    const CommandOutcome outcome = runner.Run(program, {}, std::chrono::seconds(100));
    EXPECT_EQ(outcome.kind, CommandOutcome::Kind::interrupted);
    ASSERT_TRUE(dir.Has("child.pid"));
    const pid_t child = std::stoi(dir.Read("child.pid"));
    const auto deadline = std::chrono::steady_clock::now() + testing::kGenerousWait;
    while (!Stopped(child) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(Stopped(child));
  }
}

}  // namespace
}  // namespace tallypay

namespace tallypay {
namespace {

using testing::TempDir;

// A program whose answer is read: its arguments reach it word for word (no shell between), its
// output and errors come back apart and bounded, it runs where it is asked to, and one that
// hangs is stopped at its limit.
TEST(CapturingRun, ArgumentsOutputErrorsDirectoryAndLimits) {
  const TempDir dir;
  const TempDir elsewhere;
  const std::string many(70000, 'x');
  const struct {
    const char* name;
    std::string body;
    std::vector<std::string> arguments;
    std::chrono::milliseconds limit;
    CommandOutcome::Kind kind;
    int code;
    std::string output;
    std::string errors;
    bool cut;
  } cases[] = {
      {"arguments as words",
       "printf '%s|' \"$#\" \"$@\"\n",
       {"state", "a b;$(id)*"},
       std::chrono::seconds(30),
       CommandOutcome::Kind::exited,
       0,
       "2|state|a b;$(id)*|",
       "",
       false},
      {"errors apart",
       "echo reply; echo trouble >&2; exit 4\n",
       {},
       std::chrono::seconds(30),
       CommandOutcome::Kind::exited,
       4,
       "reply\n",
       "trouble\n",
       false},
      {"input is nothing",
       "cat; readlink /proc/self/fd/0\n",
       {},
       std::chrono::seconds(30),
       CommandOutcome::Kind::exited,
       0,
       "/dev/null\n",
       "",
       false},
      {"where it runs",
       "pwd -P\n",
       {},
       std::chrono::seconds(30),
       CommandOutcome::Kind::exited,
       0,
       std::filesystem::canonical(elsewhere.Path()).string() + "\n",
       "",
       false},
      {"too much output",
       "head -c 70000 /dev/zero | tr '\\0' x\n",
       {},
       std::chrono::seconds(30),
       CommandOutcome::Kind::exited,
       0,
       many.substr(0, 100),
       "",
       true},
      {"hangs",
       "echo started; sleep 1000\n",
       {},
       std::chrono::seconds(2),
       CommandOutcome::Kind::timedOut,
       0,
       "started\n",
       "",
       false},
  };
  sigset_t mask;
  sigemptyset(&mask);
  PosixCommandRunner runner(-1, mask);
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto program = Script(dir, "answer" + std::to_string(++number), c.body);
    const CommandCapture capture = runner.RunCapturing(
        {.program = program,
         .arguments = c.arguments,
         .variables = {},
         .directory = std::string(c.name) == "where it runs" ? elsewhere.Path() : "",
         .limit = c.limit,
         .outputLimit = 100});
    EXPECT_EQ(capture.outcome.kind, c.kind);
    EXPECT_EQ(capture.outcome.code, c.code);
    EXPECT_EQ(capture.output, c.output);
    EXPECT_EQ(capture.errors, c.errors);
    EXPECT_EQ(capture.outputCut, c.cut);
  }
  const CommandCapture missing = runner.RunCapturing({.program = dir.Path() / "nothing-here",
                                                      .arguments = {},
                                                      .variables = {},
                                                      .directory = {},
                                                      .limit = std::chrono::seconds(30),
                                                      .outputLimit = 100});
  EXPECT_EQ(missing.outcome.kind, CommandOutcome::Kind::notStarted);
  EXPECT_EQ(missing.outcome.error, ENOENT);
}

}  // namespace
}  // namespace tallypay
