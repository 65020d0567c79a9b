// /proc/PID/maps for the regions, /proc/PID/mem for their bytes.
#include "support/process_memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace tallypay::testing {

std::optional<std::vector<MemoryHit>> FindInProcessMemory(pid_t pid, std::string_view text) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream maps(proc + "/maps");
  const int mem = ::open((proc + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (!maps || mem < 0) {
    if (mem >= 0) ::close(mem);
    return std::nullopt;
  }
  std::vector<MemoryHit> hits;
  bool readAny = false;
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, permissions, offset, device, inode, name;
    fields >> range >> permissions >> offset >> device >> inode;
    std::getline(fields >> std::ws, name);
    if (permissions.size() < 2 || permissions[0] != 'r' || permissions[1] != 'w') continue;
    const std::size_t dash = range.find('-');
    const std::uint64_t start = std::stoull(range.substr(0, dash), nullptr, 16);
    const std::uint64_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
    // Read a piece at a time, each overlapping the one before by the text's length less one, so
    // that a text across two pieces is found once.
    constexpr std::uint64_t kPiece = 1 << 20;
    std::string bytes;
    for (std::uint64_t at = start; at < end;) {
      const std::uint64_t size = std::min(kPiece, end - at);
      bytes.resize(size);
      const ssize_t got = ::pread(mem, bytes.data(), size, static_cast<off_t>(at));
      if (got <= 0) break;
      readAny = true;
      bytes.resize(static_cast<std::size_t>(got));
      for (std::size_t found = bytes.find(text); found != std::string::npos;
           found = bytes.find(text, found + 1)) {
        hits.push_back({at + found, name});
      }
      const std::uint64_t next = at + static_cast<std::uint64_t>(got);
      if (next >= end || static_cast<std::size_t>(got) < text.size()) {
        at = next;
      } else {
        at = next - (text.size() - 1);
      }
    }
  }
  ::close(mem);
  if (!readAny) return std::nullopt;
  return hits;
}

}  // namespace tallypay::testing
