// A small model of the xterm screen that a console pseudo-terminal draws on: enough of the
// sequences ncurses sends for xterm-256color to tell what text stands in which row, and in which
// colours (xterm colour numbers, -1 for the terminal's default). Cells hold UTF-8 characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tallypay::testing {

class TerminalScreen {
 public:
  explicit TerminalScreen(int rows = 25, int columns = 80);

  // Interprets output bytes; sequences may be split across calls.
  void Feed(std::string_view bytes);
  // One row (1-based) as UTF-8 text, trailing blanks removed.
  [[nodiscard]] std::string Row(int row) const;
  // Every row, one per line, for failure messages.
  [[nodiscard]] std::string Text() const;
  // The colours of a cell (1-based row and column): 0-15 the xterm colours, -1 the default.
  [[nodiscard]] int ForegroundAt(int row, int column) const;
  [[nodiscard]] int BackgroundAt(int row, int column) const;
  [[nodiscard]] int CursorRow() const { return row_ + 1; }
  [[nodiscard]] int CursorColumn() const { return column_ + 1; }

 private:
  struct Cell {
    std::string glyph = " ";
    int foreground = -1;
    int background = -1;
  };
  [[nodiscard]] Cell Blank() const { return Cell{" ", -1, background_}; }
  void SelectGraphicRendition();

  enum class State { text, escape, escapeIntermediate, csi, osc, oscEscape, utf8 };
  void Print(std::string glyph);
  void Control(unsigned char byte);
  void Escape(unsigned char byte);
  void Csi(char final);
  void LineFeed();
  void ScrollUp(int top, int bottom, int count);
  void ScrollDown(int top, int bottom, int count);
  void ClearCells(int row, int from, int to);
  [[nodiscard]] int Parameter(std::size_t index, int fallback) const;

  int rows_;
  int columns_;
  std::vector<std::vector<Cell>> cells_;
  int foreground_ = -1;
  int background_ = -1;
  bool bold_ = false;
  bool reverse_ = false;
  int row_ = 0;
  int column_ = 0;
  bool wrapPending_ = false;
  bool insertMode_ = false;
  int scrollTop_ = 0;
  int scrollBottom_;
  int savedRow_ = 0;
  int savedColumn_ = 0;
  std::string lastGlyph_ = " ";
  State state_ = State::text;
  std::string sequence_;  // parameters and intermediates of the sequence being read
  std::string utf8_;
  int utf8Left_ = 0;
};

}  // namespace tallypay::testing
