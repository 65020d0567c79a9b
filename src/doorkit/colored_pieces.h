// Command bars and boxes are runs of pieces, each in a colour of its own on black.
#pragma once

#include <initializer_list>
#include <string_view>

#include "doorkit/door.h"

namespace tallypay {

struct Piece {
  int color;
  std::string_view text;
};

// Each piece in its colour (foreground on background 0), with no line end.
inline void WritePieces(Door& door, std::initializer_list<Piece> pieces) {
  for (const Piece& piece : pieces) {
    door.DoorSetColor(piece.color, 0);
    door.DoorWrite(piece.text);
  }
}

}  // namespace tallypay
