// Command bars and boxes are runs of pieces, each in a colour of its own on black. Every command
// bar and yes/no question has its words in light green and the keys it names in light red.
#pragma once

#include <initializer_list>
#include <string_view>

#include "doorkit/door.h"

namespace tallypay {

struct Piece {
  PcColor color;
  std::string_view text;
};

[[nodiscard]] constexpr Piece BarText(std::string_view text) {
  return {PcColor::lightGreen, text};
}
[[nodiscard]] constexpr Piece BarKey(std::string_view text) {
  return {PcColor::lightRed, text};
}

// Each piece in its colour (foreground on black), with no line end. A piece in the colour of the
// one before it still sets its colour again.
inline void WritePieces(Door& door, std::initializer_list<Piece> pieces) {
  for (const Piece& piece : pieces) {
    door.DoorSetColor(piece.color, PcColor::black);
    door.DoorWrite(piece.text);
  }
}

}  // namespace tallypay
