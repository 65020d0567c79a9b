// The sysop's local screen: 80x25 cells, the door window of rows 1-23 with its cursor, wrapping
// and scrolling, and the status rows 24-25 below it. Door output reaches it through the local
// ANSI interpreter; the status line writes its rows directly.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/cell_buffer.h"

namespace tallypay {

inline constexpr int kWindowRows = 23;
inline constexpr int kFirstStatusRow = 24;

class LocalScreen {
 public:
  [[nodiscard]] const CellBuffer& Cells() const { return cells_; }
  [[nodiscard]] CellBuffer& Cells() { return cells_; }

  // Cursor in door-window coordinates: column 1-80, row 1-23.
  [[nodiscard]] int Column() const { return column_; }
  [[nodiscard]] int Row() const { return row_; }
  // Moves the cursor; a position outside the door window is ignored.
  void GotoXY(int column, int row);

  std::uint8_t currentAttr = 7;

  // Puts the byte's glyph at the cursor in currentAttr and advances; past column 80 the cursor
  // goes on at column 1 of the next row, and below row 23 the window scrolls.
  void PutGlyph(std::uint8_t c) {
    cells_.At(column_, row_) = Cell{c, currentAttr};
    if (++column_ > kScreenColumns) {
      column_ = 1;
      LineFeed();
    }
  }
  void CarriageReturn() { column_ = 1; }
  void LineFeed();
  // One column left without erasing, never past column 1.
  void CursorLeft() {
    if (column_ > 1) --column_;
  }
  // Left one column, a space, left again; nothing in column 1.
  void DestructiveBackspace();
  void ClearWindow();
  void ClearToEndOfRow();
  // BEL: the console sounds it when the screen is next presented.
  void Bell() { ++bells_; }
  [[nodiscard]] int TakeBells() {
    const int n = bells_;
    bells_ = 0;
    return n;
  }

  // Clears the whole screen in currentAttr and homes the cursor.
  void ClearAll();
  // Writes text at a whole-screen position without moving the cursor, cut at column 80.
  void PutAt(int column, int row, std::string_view text, std::uint8_t attribute);
  // Fills rows of the whole screen with spaces in the attribute.
  void FillRows(int firstRow, int lastRow, std::uint8_t attribute);

 private:
  CellBuffer cells_;
  int column_ = 1;
  int row_ = 1;
  int bells_ = 0;
};

}  // namespace tallypay
