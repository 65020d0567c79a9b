// Reading another process's memory through /proc (no core file): where a text occurs in the
// regions it may read, for tests that look for secrets a process still holds.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallypay::testing {

struct MemoryHit {
  std::uint64_t address = 0;
  std::string
      region;  // the mapping's name from /proc/PID/maps ("[heap]", "[stack]", a file), or ""
};

// Every place the text occurs in the readable mappings of process pid; nothing when its memory
// cannot be read at all (another user's process, a kernel that refuses).
[[nodiscard]] std::optional<std::vector<MemoryHit>> FindInProcessMemory(pid_t pid,
                                                                        std::string_view text);

}  // namespace tallypay::testing
