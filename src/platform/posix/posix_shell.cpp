// Running the sysop's shell and waiting for it.
#include "platform/posix/posix_shell.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/io_failure.h"

extern char** environ;

namespace tallypay {

void PosixShell::Run() {
  std::error_code error;
  const std::filesystem::path before = std::filesystem::current_path(error);

  const char* fromEnvironment = std::getenv("SHELL");
  const std::string program =
      fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment : "/bin/sh";

  // Ctrl-C and Ctrl-\ at the console are the shell's business while it runs: the door ignores
  // them all along (a shell without job control leaves the door in the terminal's foreground,
  // where they would end it), and the shell gets them back as the door found them.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (consoleFd_ >= 0) {
    for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_adddup2(&actions, consoleFd_, fd);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setsigmask(&attributes, &originalMask_);
  sigset_t defaults = defaulted_;
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGHUP);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // The program is started by its path with no command line built from text.
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t child = -1;
  if (::posix_spawn(&child, program.c_str(), &actions, &attributes, argv, environ) == 0) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);

  if (before.empty()) return;
  std::filesystem::current_path(before, error);
  if (error) {
    throw IoFailure{error.value(), "cannot return to the directory " + before.string()};
  }
}

}  // namespace tallypay
