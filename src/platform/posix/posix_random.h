// The system's randomness, through libsodium.
#pragma once

#include "platform/random.h"

namespace tallypay {

class PosixRandom final : public Random {
 public:
  [[nodiscard]] std::uint32_t Uniform(std::uint32_t upper) override;
};

}  // namespace tallypay
