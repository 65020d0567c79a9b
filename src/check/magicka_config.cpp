// Reading the little of Magicka's configuration that --check needs.
#include "check/magicka_config.h"

#include "text/text.h"

namespace tallypay {

namespace {

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool SameName(std::string_view a, std::string_view b) {
  return UpperCase(a) == UpperCase(b);
}

}  // namespace

std::optional<std::string> MagickaConfigPath(std::string_view bbsIni) {
  bool inPaths = false;
  std::size_t start = 0;
  while (start < bbsIni.size()) {
    std::size_t end = bbsIni.find('\n', start);
    if (end == std::string_view::npos) end = bbsIni.size();
    const std::string_view line = Trimmed(bbsIni.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      inPaths =
          close != std::string_view::npos && SameName(Trimmed(line.substr(1, close - 1)), "paths");
      continue;
    }
    const std::size_t separator = line.find_first_of("=:");
    if (!inPaths || separator == std::string_view::npos) continue;
    if (!SameName(Trimmed(line.substr(0, separator)), "config path")) continue;
    std::string_view value = line.substr(separator + 1);
    for (std::size_t at = 1; at < value.size(); ++at) {
      if (value[at] == ';' && (value[at - 1] == ' ' || value[at - 1] == '\t')) {
        value = value.substr(0, at);
        break;
      }
    }
    value = Trimmed(value);
    if (value.empty()) return std::nullopt;
    return std::string(value);
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> MagickaDirectoryOf(
    const std::filesystem::path& dropDirectory) {
  std::filesystem::path node = dropDirectory.lexically_normal();
  if (!node.has_filename()) node = node.parent_path();
  const std::string name = node.filename().string();
  if (name.size() <= 4 || !name.starts_with("node")) return std::nullopt;
  for (const char c : std::string_view(name).substr(4)) {
    if (!IsDigit(c)) return std::nullopt;
  }
  return node.parent_path();
}

}  // namespace tallypay
