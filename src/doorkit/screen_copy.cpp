// Whole-screen copies for chat and the shell: rectangles of local cells saved and put back, and
// both sides repainted from a copy when chat or the shell is over.
#include <string>

#include "doorkit/door.h"

namespace tallypay {

namespace {
bool ValidRect(int column1, int row1, int column2, int row2, std::size_t cells) {
  if (column1 < 1 || row1 < 1 || column2 > kScreenColumns || row2 > kScreenRows) return false;
  if (column1 > column2 || row1 > row2) return false;
  return static_cast<std::size_t>((column2 - column1 + 1) * (row2 - row1 + 1)) <= cells;
}
}  // namespace

void Door::SaveScreenRect(int column1, int row1, int column2, int row2,
                          std::span<Cell> buffer) const {
  if (!ValidRect(column1, row1, column2, row2, buffer.size())) return;
  std::size_t next = 0;
  for (int row = row1; row <= row2; ++row) {
    for (int column = column1; column <= column2; ++column) {
      buffer[next++] = screen_.Cells().At(column, row);
    }
  }
}

void Door::RestoreScreenRect(int column1, int row1, int column2, int row2,
                             std::span<const Cell> buffer) {
  if (!ValidRect(column1, row1, column2, row2, buffer.size())) return;
  std::size_t next = 0;
  for (int row = row1; row <= row2; ++row) {
    for (int column = column1; column <= column2; ++column) {
      screen_.Cells().At(column, row) = buffer[next++];
    }
  }
}

// No line ends: each row fills 80 columns and the next follows by wrapping, on both sides. The
// last two cells of row 23 stay out, or the wrap after them would scroll the window.
void Door::RepaintFromCopy(const ScreenCopy& copy) {
  std::string bytes;
  std::uint8_t last = 0;
  for (int row = 1; row <= kWindowRows; ++row) {
    const int columns = row == kWindowRows ? kScreenColumns - 2 : kScreenColumns;
    for (int column = 1; column <= columns; ++column) {
      const Cell& cell = copy[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)];
      if (callerInfo.ansiGraphics && cell.attribute != last) {
        last = cell.attribute;
        bytes += BuildSgr(last);
      }
      bytes.push_back(static_cast<char>(cell.character));
    }
  }
  DoorWrite(bytes);
}

}  // namespace tallypay
