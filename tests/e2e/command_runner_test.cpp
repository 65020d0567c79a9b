// The account command on the real system: a program started by its path with no shell and no
// arguments, the null device as input and output, the door's environment with the purchase's
// variables on top, its end reported, and a program that overstays ended with what it started.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/posix/posix_command_runner.h"
#include "support/temp_dir.h"

namespace tallypay {
namespace {

using testing::TempDir;

sigset_t NoSignals() {
  sigset_t set;
  sigemptyset(&set);
  return set;
}

std::filesystem::path Script(TempDir& dir, std::string_view name, std::string_view body) {
  const std::filesystem::path path = dir.Write(name, "#!/bin/sh\n" + std::string(body));
  ::chmod(path.c_str(), 0755);
  return path;
}

std::string Contents(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PosixCommandRunner, NoArgumentsNullDeviceInAndOutTheVariablesOnTop) {
  TempDir dir;
  const std::filesystem::path report = dir.Path() / "report";
  const std::filesystem::path errors = dir.Path() / "errors";
  const int errorFd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(errorFd, 0);
  // The door's own environment: inherited, and replaced where the purchase sets a variable.
  ::setenv("TALLYPAY_TEST_INHERITED", "kept", 1);
  ::setenv("TALLYPAY_LEVEL", "stale", 1);
  const std::filesystem::path program =
      Script(dir, "upgrade",
             "input=$(readlink /proc/$$/fd/0)\noutput=$(readlink /proc/$$/fd/1)\n"
             "{ echo \"arguments=$#\"; echo \"input=$input\";"
             " echo \"output=$output\"; echo \"level=[$TALLYPAY_LEVEL]\";"
             " echo \"name=[$TALLYPAY_USER_NAME]\"; echo \"inherited=$TALLYPAY_TEST_INHERITED\"; }"
             " > \"$REPORT\"\necho 'to the sysop' >&2\necho 'to nobody'\n");
  PosixCommandRunner runner(NoSignals(), NoSignals(), errorFd);
  const CommandOutcome outcome = runner.Run(program,
                                            {{"REPORT", report.string()},
                                             {"TALLYPAY_LEVEL", ""},
                                             {"TALLYPAY_USER_NAME", "JOHN \"Q\" $DOE; rm -rf"}},
                                            std::chrono::seconds(30));
  ::close(errorFd);
  ::unsetenv("TALLYPAY_TEST_INHERITED");
  ::unsetenv("TALLYPAY_LEVEL");
  EXPECT_TRUE(outcome.Succeeded()) << DescribeOutcome(outcome, std::chrono::seconds(30));
  EXPECT_EQ(Contents(report),
            "arguments=0\ninput=/dev/null\noutput=/dev/null\nlevel=[]\n"
            "name=[JOHN \"Q\" $DOE; rm -rf]\ninherited=kept\n");
  EXPECT_EQ(Contents(errors), "to the sysop\n");
}

TEST(PosixCommandRunner, EndsAreReported) {
  TempDir dir;
  const std::filesystem::path failing = Script(dir, "failing", "exit 3\n");
  const std::filesystem::path killed = Script(dir, "killed", "kill -9 $$\n");
  const std::filesystem::path plain = dir.Write("not-executable", "#!/bin/sh\nexit 0\n");
  ::chmod(plain.c_str(), 0644);
  PosixCommandRunner runner(NoSignals(), NoSignals(), -1);
  const struct {
    std::filesystem::path program;
    CommandOutcome::Kind kind;
    int value;
  } cases[] = {
      {failing, CommandOutcome::Kind::exited, 3},
      {killed, CommandOutcome::Kind::signalled, SIGKILL},
      {dir.Path() / "missing", CommandOutcome::Kind::notStarted, ENOENT},
      {plain, CommandOutcome::Kind::notStarted, EACCES},
      // A name without a directory is not looked for on PATH.
      {"true", CommandOutcome::Kind::notStarted, ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program.string());
    const CommandOutcome outcome = runner.Run(c.program, {}, std::chrono::seconds(30));
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.value, c.value);
  }
}

bool Alive(pid_t pid) {
  return ::kill(pid, 0) == 0;
}

TEST(PosixCommandRunner, AProgramThatOverstaysIsEndedWithWhatItStarted) {
  TempDir dir;
  const std::filesystem::path started = dir.Path() / "started";
  // It ignores SIGTERM, so only SIGKILL after the grace ends it; its own child goes too.
  const std::filesystem::path program =
      Script(dir, "hangs",
             "trap '' TERM\nsleep 600 &\necho $! > \"$STARTED.tmp\"\n"
             "mv \"$STARTED.tmp\" \"$STARTED\"\nwhile :; do sleep 1; done\n");
  PosixCommandRunner runner(NoSignals(), NoSignals(), -1);
  const auto before = std::chrono::steady_clock::now();
  const CommandOutcome outcome =
      runner.Run(program, {{"STARTED", started.string()}}, std::chrono::milliseconds(200));
  EXPECT_EQ(outcome.kind, CommandOutcome::Kind::timedOut);
  // The time limit and the grace, not the program's own ten minutes.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(60));
  ASSERT_TRUE(std::filesystem::exists(started));
  const pid_t grandchild = static_cast<pid_t>(std::stol(Contents(started)));
  // SIGKILL to the group is delivered at once, but the zombie is its parent's (now init's) to
  // reap: wait until it is gone.
  for (int tries = 0; tries < 3000 && Alive(grandchild); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(Alive(grandchild));
}

}  // namespace
}  // namespace tallypay
