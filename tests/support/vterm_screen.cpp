/*
 * Wraps libvterm so that tests can ask what a caller would see. Feed hands it the bytes,
 * translated to UTF-8 first when they are code page 437, and libvterm keeps the cells, the cursor
 * and the modes. The readers fetch cells afresh on each call and turn them into text, glyphs or PC
 * colours; CellAt joins the last two into a local-screen cell, and Cells collects those for a
 * comparison. Answers from the terminal gather in replies_ until TakeReplies empties it.
 */
#include "support/vterm_screen.h"

#include <vterm.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "text/cp437.h"

namespace tallypay::testing {

namespace {

// ANSI colour digit to PC colour: the same swap of 1 with 4 and 3 with 6 as the door's SGR.
constexpr int kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A PC colour 0-15 of an indexed colour, or -1; the default is `fallback`.
int PcColour(const VTermColor& colour, int fallback) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return fallback;
  // RGB colours and indexes above 15 have no PC counterpart.
  if (!VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx > 15) return -1;
  // The low three bits pick the hue and bit 3 the bright half: index 9, bright red, gives 4 + 8 =
  // 12.
  return kPcColour[colour.indexed.idx & 7] + (colour.indexed.idx & 8);
}

// What the terminal sends back (position reports, device attributes) is kept; the tests send it
// to the door when they mean to.
void KeepOutput(const char* bytes, std::size_t size, void* replies) {
  static_cast<std::string*>(replies)->append(bytes, size);
}

}  // namespace

// Defined here, where vterm.h is included, so the header needs just a forward declaration.
void VtermScreen::Free::operator()(VTerm* terminal) const {
  vterm_free(terminal);
}

VtermScreen::VtermScreen(Charset charset, int rows, int columns)
    : terminal_(vterm_new(rows, columns)), charset_(charset), rows_(rows), columns_(columns) {
  if (!terminal_) throw std::runtime_error("libvterm could not make a terminal");
  vterm_set_utf8(terminal_.get(), 1);
  // libvterm keeps this raw pointer. The string lives on the heap, so its address stays valid when
  // the VtermScreen is moved.
  vterm_output_set_callback(terminal_.get(), KeepOutput, replies_.get());
  screen_ = vterm_obtain_screen(terminal_.get());
  // ncurses under xterm-256color draws on the alternate screen, as an xterm keeps it.
  vterm_screen_enable_altscreen(screen_, 1);
  // libvterm wants a reset before the screen is used; 1 asks for a hard one.
  vterm_screen_reset(screen_, 1);
}

VtermScreen::VtermScreen(VtermScreen&&) noexcept = default;
VtermScreen& VtermScreen::operator=(VtermScreen&&) noexcept = default;
VtermScreen::~VtermScreen() = default;

void VtermScreen::Feed(std::string_view bytes) {
  if (charset_ == Charset::cp437) {
    const std::string utf8 = Cp437ToUtf8(bytes);
    vterm_input_write(terminal_.get(), utf8.data(), utf8.size());
  } else {
    vterm_input_write(terminal_.get(), bytes.data(), bytes.size());
  }
}

void VtermScreen::Resize(int rows, int columns) {
  vterm_set_size(terminal_.get(), rows, columns);
  // Row and the bounds checks use these copies, so they must follow the terminal's size.
  rows_ = rows;
  columns_ = columns;
}

std::string VtermScreen::TakeReplies() {
  std::string replies;
  // The swap leaves the same string object in place, empty, for the callback to go on filling.
  replies.swap(*replies_);
  return replies;
}

int VtermScreen::CursorColumn() const {
  VTermPos position;
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_.get()), &position);
  return position.col + 1;
}

int VtermScreen::CursorRow() const {
  VTermPos position;
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_.get()), &position);
  return position.row + 1;
}

std::string VtermScreen::Row(int row) const {
  if (row < 1 || row > rows_) return {};
  std::string text;
  for (int column = 1; column <= columns_; ++column) {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    // The right half of a wide character holds -1.
    if (cell.chars[0] == static_cast<std::uint32_t>(-1)) continue;
    // A cell never written or erased holds 0 and counts as a blank, which keeps later text in its
    // column.
    if (cell.chars[0] == 0) {
      text.push_back(' ');
      continue;
    }
    // A cell may hold a base character with combining marks; the list ends at 0 or at the array's
    // end.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      AppendUtf8(text, cell.chars[i]);
    }
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string VtermScreen::Text() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) text += Row(row) + "\n";
  return text;
}

int VtermScreen::FindRow(std::string_view text) const {
  for (int row = 1; row <= rows_; ++row) {
    if (Row(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

char32_t VtermScreen::GlyphAt(int column, int row) const {
  if (column < 1 || column > columns_ || row < 1 || row > rows_) {
    throw std::out_of_range("no such cell on the terminal");
  }
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell.chars[0] == 0 || cell.chars[0] == static_cast<std::uint32_t>(-1) ? U' '
                                                                               : cell.chars[0];
}

VtermScreen::Colours VtermScreen::ColoursAt(int column, int row) const {
  if (column < 1 || column > columns_ || row < 1 || row > rows_) {
    throw std::out_of_range("no such cell on the terminal");
  }
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  // The terminal's default colours become 7 on 0.
  int foreground = PcColour(cell.fg, 7);
  int background = PcColour(cell.bg, 0);
  // Must come before the reverse swap, because bold brightens the cell's own foreground.
  if (cell.attrs.bold && foreground >= 0 && foreground < 8) foreground += 8;
  if (cell.attrs.reverse) {
    std::swap(foreground, background);
    if (background >= 8) background -= 8;  // a PC background has no bright half
  }
  // After the swap, so that blinking lands on what is shown as the background: 1 becomes 9.
  if (cell.attrs.blink && background >= 0 && background < 8) background += 8;
  return {foreground, background};
}

int VtermScreen::ForegroundAt(int column, int row) const {
  return ColoursAt(column, row).foreground;
}

int VtermScreen::BackgroundAt(int column, int row) const {
  return ColoursAt(column, row).background;
}

Cell VtermScreen::CellAt(int column, int row) const {
  const char32_t glyph = GlyphAt(column, row);
  unsigned char character = Cp437FromUnicode(glyph);
  // A 0 for a glyph other than 0 is taken to mean that the code page lacks it.
  if (character == 0 && glyph != 0) character = '?';
  const Colours colours = ColoursAt(column, row);
  // A -1 would set every bit of the attribute, so colours the PC has not got fall back to 7 and 0.
  const int foreground = colours.foreground < 0 ? 7 : colours.foreground;
  const int background = colours.background < 0 ? 0 : colours.background;
  // The background goes into the high four bits: 14 on 1 gives 0x1e.
  return Cell{character, static_cast<std::uint8_t>(foreground | background << 4)};
}

CellBuffer VtermScreen::Cells() const {
  CellBuffer cells;
  // On a smaller terminal the cells past its edge keep CellBuffer's initial value; CellAt would
  // throw there.
  for (int row = 1; row <= std::min(rows_, kScreenRows); ++row) {
    for (int column = 1; column <= std::min(columns_, kScreenColumns); ++column) {
      cells.At(column, row) = CellAt(column, row);
    }
  }
  return cells;
}

}  // namespace tallypay::testing
