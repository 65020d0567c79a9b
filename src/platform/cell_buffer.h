// The 80 by 25 text screen as the PC holds it: a character and an attribute per cell. The local
// screen draws into one, tests compare them, and the console presents one to the sysop.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace tallypay {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 7;
  friend bool operator==(const Cell&, const Cell&) = default;
};

class CellBuffer {
 public:
  // Positions are 1-based whole-screen column and row.
  [[nodiscard]] Cell& At(int column, int row) { return cells_[Index(column, row)]; }
  [[nodiscard]] const Cell& At(int column, int row) const { return cells_[Index(column, row)]; }

  // The characters of one row as bytes, trailing blanks removed, for readable test failures.
  [[nodiscard]] std::string RowText(int row) const {
    std::string text;
    for (int column = 1; column <= kScreenColumns; ++column) {
      text.push_back(static_cast<char>(At(column, row).character));
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  // Whole rows lie one after the other, so they are filled as one block.
  void Fill(int firstRow, int lastRow, Cell cell) {
    if (lastRow < firstRow) return;
    std::fill(&At(1, firstRow), &At(1, lastRow) + kScreenColumns, cell);
  }

  friend bool operator==(const CellBuffer&, const CellBuffer&) = default;

 private:
  static constexpr int Index(int column, int row) {
    return (row - 1) * kScreenColumns + (column - 1);
  }
  std::array<Cell, kScreenColumns * kScreenRows> cells_{};
};

}  // namespace tallypay
