// Splitting host text files into lines.
#include "doorkit/host_text.h"

namespace tallypay {

std::vector<std::string> SplitHostLines(std::string_view bytes) {
  if (const auto end = bytes.find('\x1a'); end != std::string_view::npos) {
    bytes = bytes.substr(0, end);
  }
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const auto lf = bytes.find('\n');
    std::string_view line = bytes.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (lf == std::string_view::npos) break;
    bytes.remove_prefix(lf + 1);
  }
  return lines;
}

}  // namespace tallypay
