// Cursor, wrapping, scrolling and clearing on the local screen.
#include "doorkit/local_screen.h"

#include <algorithm>

namespace tallypay {

void LocalScreen::GotoXY(int column, int row) {
  if (column < 1 || column > kScreenColumns || row < 1 || row > kWindowRows) return;
  column_ = column;
  row_ = row;
}

void LocalScreen::LineFeed() {
  if (row_ < kWindowRows) {
    ++row_;
    return;
  }
  // The cells lie row after row, so rows 2-23 move up as one block.
  std::copy(&cells_.At(1, 2), &cells_.At(1, kWindowRows + 1), &cells_.At(1, 1));
  cells_.Fill(kWindowRows, kWindowRows, Cell{' ', currentAttr});
}

void LocalScreen::DestructiveBackspace() {
  if (column_ == 1) return;
  --column_;
  cells_.At(column_, row_) = Cell{' ', currentAttr};
}

void LocalScreen::ClearWindow() {
  cells_.Fill(1, kWindowRows, Cell{' ', currentAttr});
  column_ = 1;
  row_ = 1;
}

void LocalScreen::ClearToEndOfRow() {
  for (int column = column_; column <= kScreenColumns; ++column) {
    cells_.At(column, row_) = Cell{' ', currentAttr};
  }
}

void LocalScreen::ClearAll() {
  cells_.Fill(1, kScreenRows, Cell{' ', currentAttr});
  column_ = 1;
  row_ = 1;
}

void LocalScreen::PutAt(int column, int row, std::string_view text, std::uint8_t attribute) {
  if (row < 1 || row > kScreenRows || column < 1) return;
  for (char c : text) {
    if (column > kScreenColumns) break;
    cells_.At(column++, row) = Cell{static_cast<std::uint8_t>(c), attribute};
  }
}

void LocalScreen::FillRows(int firstRow, int lastRow, std::uint8_t attribute) {
  cells_.Fill(std::max(firstRow, 1), std::min(lastRow, kScreenRows), Cell{' ', attribute});
}

}  // namespace tallypay
