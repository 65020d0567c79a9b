// Finding a file by name the way DOS would: the exact name first, then ignoring case.
#include "platform/files.h"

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

}  // namespace tallypay
