// The sixteen colours of the PC's text screen, and the attribute byte a cell keeps them in: the
// foreground in the low four bits, the background in the high four (its high bit is blink).
#pragma once

#include <cstdint>

namespace tallypay {

enum class PcColor : std::uint8_t {
  black,
  blue,
  green,
  cyan,
  red,
  magenta,
  brown,
  lightGray,
  darkGray,
  lightBlue,
  lightGreen,
  lightCyan,
  lightRed,
  lightMagenta,
  yellow,
  white,
};

[[nodiscard]] constexpr std::uint8_t AttributeOf(PcColor foreground, PcColor background) {
  return static_cast<std::uint8_t>(static_cast<int>(foreground) +
                                   16 * static_cast<int>(background));
}
[[nodiscard]] constexpr PcColor ForegroundOf(std::uint8_t attribute) {
  return static_cast<PcColor>(attribute & 15);
}
[[nodiscard]] constexpr PcColor BackgroundOf(std::uint8_t attribute) {
  return static_cast<PcColor>(attribute >> 4);
}

}  // namespace tallypay
