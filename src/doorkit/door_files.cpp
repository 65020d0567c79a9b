// The end of the door on a file it could not read.
#include "doorkit/door_files.h"

#include "doorkit/door.h"

namespace tallypay {

std::filesystem::path ConfiguredPath(const std::filesystem::path& workDir, std::string_view path) {
  const std::filesystem::path configured{std::string(path)};
  return configured.is_absolute() ? configured : workDir / configured;
}

void EndOnUnreadableFile(Door& door, const FileFault& fault) {
  door.ReportIoFailure(fault.detail);
  EndDoor(fault.error != 0 ? fault.error : 1);
}

}  // namespace tallypay
