// Whole-screen copies for chat and the shell: rectangles of local cells saved and put back, and
// both sides repainted from a copy when chat or the shell is over.
#include <string>

#include "doorkit/chat_and_shell.h"
#include "doorkit/door.h"

namespace tallypay {

namespace {
bool ValidRect(int column1, int row1, int column2, int row2, std::size_t cells) {
  if (column1 < 1 || row1 < 1 || column2 > kScreenColumns || row2 > kScreenRows) return false;
  if (column1 > column2 || row1 > row2) return false;
  return static_cast<std::size_t>((column2 - column1 + 1) * (row2 - row1 + 1)) <= cells;
}
}  // namespace

void ChatAndShell::SaveScreenRect(int column1, int row1, int column2, int row2,
                                  std::span<Cell> buffer) const {
  if (!ValidRect(column1, row1, column2, row2, buffer.size())) return;
  std::size_t next = 0;
  for (int row = row1; row <= row2; ++row) {
    for (int column = column1; column <= column2; ++column) {
      buffer[next++] = door_.Screen().Cells().At(column, row);
    }
  }
}

void ChatAndShell::RestoreScreenRect(int column1, int row1, int column2, int row2,
                                     std::span<const Cell> buffer) {
  if (!ValidRect(column1, row1, column2, row2, buffer.size())) return;
  std::size_t next = 0;
  for (int row = row1; row <= row2; ++row) {
    for (int column = column1; column <= column2; ++column) {
      door_.Screen().Cells().At(column, row) = buffer[next++];
    }
  }
}

// No line ends: each row fills 80 columns and the next follows by wrapping, on both sides. The
// last two cells of row 23 stay out, or the wrap after them would scroll the window.
void ChatAndShell::RepaintFromCopy(const ScreenCopy& copy) {
  const bool ansi = door_.Caller().ansiGraphics;
  std::string bytes;
  std::uint8_t last = 0;
  for (int row = 1; row <= kWindowRows; ++row) {
    const int columns = row == kWindowRows ? kScreenColumns - 2 : kScreenColumns;
    for (int column = 1; column <= columns; ++column) {
      const Cell& cell = copy[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)];
      if (ansi && cell.attribute != last) {
        last = cell.attribute;
        bytes += BuildSgr(last);
      }
      bytes.push_back(static_cast<char>(cell.character));
    }
  }
  door_.DoorWrite(bytes);
}

void ChatAndShell::Rebuild(const ScreenCopy& copy, int column, int row, std::uint8_t attribute) {
  door_.DoorSetColor(ForegroundOf(attribute), BackgroundOf(attribute));
  door_.DoorClrScr();
  RepaintFromCopy(copy);
  door_.DoorSetColor(ForegroundOf(attribute), BackgroundOf(attribute));
  door_.DoorWrite(" \b");
  door_.DoorGotoXY(column, row);
}

}  // namespace tallypay
