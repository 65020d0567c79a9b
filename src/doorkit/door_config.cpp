// Reading the door configuration file and the interrupt-line parameter.
#include "doorkit/door_config.h"

#include <array>
#include <limits>
#include <utility>
#include <vector>

#include "doorkit/host_text.h"

namespace tallypay {

namespace {

constexpr std::array<std::pair<std::string_view, BbsType>, 8> kBbsCodes{{
    {"GAP", BbsType::gap},
    {"PCB", BbsType::pcb},
    {"SF", BbsType::sf},
    {"RBBS", BbsType::rbbs},
    {"WC", BbsType::wc},
    {"TRIBBS", BbsType::tribbs},
    {"WWIV", BbsType::wwiv},
    {"DOOR32", BbsType::door32},
}};

constexpr std::size_t kConfigLines = 5;

}  // namespace

Result<std::int64_t, NumberFault> ReadLeadingWholeNumber(std::string_view line) {
  const auto start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return 0;
  std::string_view word = line.substr(start);
  word = word.substr(0, word.find(' '));
  const bool negative = word.front() == '-';
  if (word.front() == '-' || word.front() == '+') word.remove_prefix(1);
  if (word.empty()) return Failure{NumberFault::notWhole};
  // The magnitude of the most negative value, one more than the largest positive one.
  const std::uint64_t limit =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
  std::uint64_t value = 0;
  bool tooLarge = false;
  for (const char c : word) {
    if (!IsDigit(c)) return Failure{NumberFault::notWhole};
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Once too large it stays so; the rest of the word must still be digits.
    if (tooLarge || value > (limit - digit) / 10) {
      tooLarge = true;
      continue;
    }
    value = value * 10 + digit;
  }
  if (tooLarge) return Failure{NumberFault::tooLarge};
  if (!negative) return static_cast<std::int64_t>(value);
  return value == limit ? std::numeric_limits<std::int64_t>::min()
                        : -static_cast<std::int64_t>(value);
}

std::optional<std::int64_t> LeadingWholeNumber(std::string_view line) {
  const Result<std::int64_t, NumberFault> number = ReadLeadingWholeNumber(line);
  if (!number) return std::nullopt;
  return *number;
}

std::optional<BbsType> BbsTypeFromCode(std::string_view code) {
  const std::string upper = UpperCase(code);
  for (const auto& [text, type] : kBbsCodes) {
    if (upper == text) return type;
  }
  return std::nullopt;
}

std::string_view BbsTypeCode(BbsType type) {
  for (const auto& [text, kind] : kBbsCodes) {
    if (kind == type) return text;
  }
  return {};
}

Result<DoorConfig> ParseDoorConfig(std::string_view bytes, std::string_view parameter1) {
  std::vector<std::string> lines = SplitHostLines(bytes);
  lines.resize(kConfigLines);
  const std::optional<std::int64_t> rate = LeadingWholeNumber(lines[4]);
  if (!rate || *rate < std::numeric_limits<std::int32_t>::min() ||
      *rate > std::numeric_limits<std::int32_t>::max()) {
    return Failure{"Error in configuration file '" + std::string(parameter1) + "'!"};
  }
  DoorConfig config;
  config.bbsTypeCode = lines[0];
  config.dropPath = lines[1];
  config.bbsName = lines[2];
  config.sysopName = lines[3];
  config.lockedRate = static_cast<std::int32_t>(*rate);
  return config;
}

std::optional<std::int16_t> ParseIrqParameter(std::string_view parameter) {
  const Result<std::int64_t, NumberFault> irq = ReadLeadingWholeNumber(parameter);
  if (!irq) {
    if (irq.Error() == NumberFault::tooLarge) return std::nullopt;
    return 0;
  }
  if (*irq < 0 || *irq > 15) return std::nullopt;
  return static_cast<std::int16_t>(*irq);
}

std::optional<std::string> DropPathVariable(std::string_view line) {
  if (line.size() < 2 || line.front() != '$' || IsDigit(line[1])) return std::nullopt;
  const std::string_view name = line.substr(1);
  for (const char c : name) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && !IsDigit(c) && c != '_') return std::nullopt;
  }
  return std::string(name);
}

std::string WithSeparator(std::string_view dropPath) {
  std::string path(dropPath);
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

}  // namespace tallypay
