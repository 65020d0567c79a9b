// Finding a file by name the way DOS would: the exact name first, then ignoring case; and telling
// a loop of symbolic links from a file that is missing.
#include "platform/files.h"

#include <cerrno>

namespace tallypay {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::filesystem::path Files::Locate(const std::filesystem::path& dir, std::string_view name) {
  std::filesystem::path exact = dir / std::string(name);
  if (Exists(exact)) return exact;
  const std::string wanted = Lower(name);
  for (const std::string& entry : List(dir)) {
    if (Lower(entry) == wanted) return dir / entry;
  }
  return exact;
}

bool Files::LinkLoop(const std::filesystem::path& path) {
  // Opening for a read reads nothing; a FIFO or a device is refused before it is opened.
  const FileResult<std::unique_ptr<FileReader>> reader = OpenReader(path);
  return !reader && reader.Error().error == ELOOP;
}

}  // namespace tallypay
