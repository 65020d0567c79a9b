// Paths as configured.
#include "doorkit/door_files.h"

namespace tallypay {

std::filesystem::path ConfiguredPath(const std::filesystem::path& workDir, std::string_view path) {
  const std::filesystem::path configured{std::string(path)};
  return configured.is_absolute() ? configured : workDir / configured;
}

}  // namespace tallypay
