// Reading the door configuration file and the interrupt-line parameter.
#include "doorkit/door_config.h"

#include <array>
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

std::optional<std::int64_t> LeadingWholeNumber(std::string_view line) {
  const auto start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return 0;
  std::string_view word = line.substr(start);
  word = word.substr(0, word.find(' '));
  const bool negative = word.front() == '-';
  if (word.front() == '-' || word.front() == '+') word.remove_prefix(1);
  if (word.empty()) return std::nullopt;
  // Unsigned arithmetic wraps without undefined behaviour on absurdly long digit runs.
  std::uint64_t value = 0;
  for (const char c : word) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (negative) value = 0 - value;
  return static_cast<std::int64_t>(value);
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
  if (!rate) return Failure{"Error in configuration file '" + std::string(parameter1) + "'!"};
  DoorConfig config;
  config.bbsTypeCode = lines[0];
  config.dropPath = lines[1];
  config.bbsName = lines[2];
  config.sysopName = lines[3];
  config.lockedRate = static_cast<std::int32_t>(*rate);
  return config;
}

std::optional<std::int16_t> ParseIrqParameter(std::string_view parameter) {
  const std::int64_t irq = LeadingWholeNumber(parameter).value_or(0);
  if (irq < 0 || irq > 15) return std::nullopt;
  return static_cast<std::int16_t>(irq);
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
