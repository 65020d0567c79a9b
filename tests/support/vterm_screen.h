// A terminal nobody on this project wrote, for the tests: libvterm's screen, fed the bytes a
// terminal would receive; its answers are kept for a test that sends them back. It tells what a
// caller with an xterm-family terminal sees (or what the sysop's console pseudo-terminal shows):
// the text of each row, the cursor, and each cell's character and PC colours, so that a test can
// say "column 10 of row 5 holds 'X' in colour 14" and compare the caller's screen with the door's
// own local screen.
//
// Positions are 1-based column and row, column first, as everywhere in the door.
//
//   VtermScreen caller;                       // 80x25, the door's code page 437 bytes
//   caller.Feed(fixture.link.output);
//   EXPECT_EQ(caller.Row(5), "You have chosen option A");
//   EXPECT_EQ(caller.ForegroundAt(10, 5), 14);
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/cell_buffer.h"

struct VTerm;
struct VTermScreen;

namespace tallypay::testing {

class VtermScreen {
 public:
  // What the bytes fed in are.
  enum class Charset {
    // The door's code page 437 bytes as a CP437-translating client shows them (SyncTERM, luit,
    // a host that translates): bytes 128-255 become their PC glyphs, controls and escape
    // sequences stay what they are. libvterm's own 8-bit mode would take 128-159 for C1 controls
    // (155 is CSI) and the rest for Latin-1, which no BBS caller sees.
    cp437,
    // UTF-8 as it stands: the console pseudo-terminal under ncurses, or a UTF-8 caller.
    utf8,
  };

  explicit VtermScreen(Charset charset = Charset::cp437, int rows = kScreenRows,
                       int columns = kScreenColumns);
  VtermScreen(VtermScreen&&) noexcept;
  VtermScreen& operator=(VtermScreen&&) noexcept;
  ~VtermScreen();

  // Sequences and characters may be split across calls.
  void Feed(std::string_view bytes);
  // What the terminal has answered since the last call (position reports, device attributes),
  // for a test that plays the terminal to the door.
  [[nodiscard]] std::string TakeReplies();

  [[nodiscard]] Charset GetCharset() const { return charset_; }
  // What the bytes fed from now on are (a client switched to UTF-8).
  void SetCharset(Charset charset) { charset_ = charset; }
  // A window resized by its user: the cells kept where they fit.
  void Resize(int rows, int columns);
  [[nodiscard]] int Rows() const { return rows_; }
  [[nodiscard]] int Columns() const { return columns_; }
  [[nodiscard]] int CursorColumn() const;
  [[nodiscard]] int CursorRow() const;

  // One row as UTF-8, trailing blanks removed; "" outside the screen.
  [[nodiscard]] std::string Row(int row) const;
  // Every row, one per line, for failure messages.
  [[nodiscard]] std::string Text() const;
  // The first row that contains the UTF-8 text, or 0.
  [[nodiscard]] int FindRow(std::string_view text) const;

  // The character shown in a cell (a blank for a cell never written or erased).
  [[nodiscard]] char32_t GlyphAt(int column, int row) const;
  // PC colours: foreground 0-15 (bold makes 0-7 bright, as the door's SGR means it), background
  // 0-15 (8-15 blinking, as DoorSetColor takes it). The terminal's default colours count as the
  // PC's light grey on black; colours the PC has not got are -1.
  [[nodiscard]] int ForegroundAt(int column, int row) const;
  [[nodiscard]] int BackgroundAt(int column, int row) const;
  // The cell as the door's local screen holds one: the code page 437 byte of the glyph ('?' for
  // a glyph the code page has not got) and the PC attribute.
  [[nodiscard]] Cell CellAt(int column, int row) const;
  // The top left 80x25 cells, to compare with the local screen.
  [[nodiscard]] CellBuffer Cells() const;

 private:
  struct Colours {
    int foreground;
    int background;
  };
  [[nodiscard]] Colours ColoursAt(int column, int row) const;

  struct Free {
    void operator()(VTerm* terminal) const;
  };
  std::unique_ptr<VTerm, Free> terminal_;
  std::unique_ptr<std::string> replies_ = std::make_unique<std::string>();
  VTermScreen* screen_ = nullptr;
  Charset charset_;
  int rows_;
  int columns_;
};

}  // namespace tallypay::testing
