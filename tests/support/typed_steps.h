// Keys typed in steps. An input that ends by itself (a state's two letters, a telephone number's
// ten digits, a routing number's nine) drops whatever was typed past it, so that it cannot answer
// the "Is This Correct?" box that follows; a caller types on once the box shows. Each step but
// the last ends with such an input and names the value its box shows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tallypay::testing {

struct TypedStep {
  std::string keys;
  std::string boxValue;  // empty for the last step
};

// Every key of the steps, in order, as one text (for the in-process runs, which wait for each).
[[nodiscard]] inline std::string JoinedKeys(const std::vector<TypedStep>& steps) {
  std::string keys;
  for (const TypedStep& step : steps) keys += step.keys;
  return keys;
}

// The end of a box's last line from the value on, in code page 437: the value in light green,
// then " <══> " in light magenta.
[[nodiscard]] inline std::string BoxTail(std::string_view value) {
  return std::string(value) + "\x1b[0;1;35;40m <\xcd\xcd> ";
}

}  // namespace tallypay::testing
