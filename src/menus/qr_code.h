// A QR code of a payment link drawn with the PC's half blocks, two modules to a character cell,
// dark modules on a light background inside a quiet zone, as the online payment screen shows it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallypay {

// Light modules around the code on every side: two, the least a phone's reader needs on a screen.
inline constexpr int kQuietModules = 2;

// The code's modules, row by row: true for dark.
struct QrModules {
  int size = 0;
  std::vector<bool> dark;
  [[nodiscard]] bool Dark(int column, int row) const {
    return dark[static_cast<std::size_t>(row * size + column)];
  }
};

// The smallest code that holds the text (libqrencode, byte mode), with the strongest error
// correction that keeps it that small; nothing when no code holds it.
[[nodiscard]] std::optional<QrModules> EncodeQrCode(std::string_view text);

// The code with its quiet zone as rows of code page 437 characters, to be written dark on light
// (black on light grey): a blank, 223 (the upper module dark), 220 (the lower) or 219 (both).
[[nodiscard]] std::vector<std::string> HalfBlockRows(const QrModules& code);

// The rows of the link's code when they fit in columns x rows cells; nothing when they do not
// (the link is too long to be drawn there).
[[nodiscard]] std::optional<std::vector<std::string>> DrawQrCode(std::string_view link, int columns,
                                                                 int rows);

// The longest link of printable ASCII that always draws in columns x rows cells.
[[nodiscard]] std::size_t LongestDrawnLink(int columns, int rows);

}  // namespace tallypay
