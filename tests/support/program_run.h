// Runs a program to its end in a directory and collects what it wrote, for end-to-end tests of
// the command-line tools.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tallypay::testing {

struct ProgramRun {
  int code = -1;  // the exit code; -1 when the program ended by a signal or did not start
  std::string out;
  std::string err;
};

// binary with the arguments after the program name, in dir, with the environment given as
// NAME=VALUE texts and nothing else.
[[nodiscard]] ProgramRun RunProgram(const std::string& binary,
                                    const std::vector<std::string>& arguments,
                                    const std::filesystem::path& dir,
                                    const std::vector<std::string>& environment = {});

}  // namespace tallypay::testing
