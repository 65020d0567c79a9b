// What the set-up check finds: each finding names its file (and line, where one applies), says
// whether the door would fail, lose data or sell wrongly (an error) or survives it (a warning),
// and prints as one line "file:line: error|warning: text".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tallypay {

enum class Severity { error, warning };

struct Finding {
  std::string file;
  std::size_t line = 0;  // 0: the file as a whole
  Severity severity = Severity::error;
  std::string text;
};

class Findings {
 public:
  void Error(std::string file, std::size_t line, std::string text) {
    all_.push_back({std::move(file), line, Severity::error, std::move(text)});
  }
  void Warning(std::string file, std::size_t line, std::string text) {
    all_.push_back({std::move(file), line, Severity::warning, std::move(text)});
  }
  [[nodiscard]] const std::vector<Finding>& All() const { return all_; }
  [[nodiscard]] std::size_t Count(Severity severity) const;

  // A line of the summary of what the set-up sells and how, shown after the findings.
  void Sells(std::string line) { sells_.push_back(std::move(line)); }
  [[nodiscard]] const std::vector<std::string>& SellsLines() const { return sells_; }

 private:
  std::vector<Finding> all_;
  std::vector<std::string> sells_;
};

// "file:line: error: text", or "file: warning: text" without a line; no line end.
[[nodiscard]] std::string FindingLine(const Finding& finding);
// "2 errors, 1 warning".
[[nodiscard]] std::string FindingsSummary(const Findings& findings);

}  // namespace tallypay
