// Random numbers for what must be neither guessed nor repeated across nodes and machines: order
// numbers.
#pragma once

#include <cstdint>

namespace tallypay {

class Random {
 public:
  virtual ~Random() = default;
  // A number from 0 to upper - 1, each as likely as the others. Throws IoFailure when the system
  // gives no randomness.
  [[nodiscard]] virtual std::uint32_t Uniform(std::uint32_t upper) = 0;
};

}  // namespace tallypay
