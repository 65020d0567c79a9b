// Printing findings.
#include "check/findings.h"

#include <algorithm>

#include "text/cp437.h"
#include "text/text.h"

namespace tallypay {

std::size_t Findings::Count(Severity severity) const {
  return static_cast<std::size_t>(std::count_if(
      all_.begin(), all_.end(), [&](const Finding& f) { return f.severity == severity; }));
}

std::string FindingLine(const Finding& finding) {
  // Names and texts may quote the sysop's files: their control bytes are shown escaped, never
  // sent to the terminal, and the texts' code page 437 as UTF-8.
  std::string line = EscapeControlBytes(finding.file);
  if (finding.line != 0) line += ":" + std::to_string(finding.line);
  line += finding.severity == Severity::error ? ": error: " : ": warning: ";
  line += Cp437ToUtf8(EscapeControlBytes(finding.text));
  return line;
}

std::string FindingsSummary(const Findings& findings) {
  const auto counted = [](std::size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
  };
  return counted(findings.Count(Severity::error), "error") + ", " +
         counted(findings.Count(Severity::warning), "warning");
}

}  // namespace tallypay
