/*
 * Turns a stream of terminal output into a grid of coloured cells that tests can read back. Feed
 * runs a state machine byte by byte: text goes to Print, control bytes to Control, and escape
 * sequences to Escape or, once their final byte arrives, to Csi. These move one shared cursor,
 * kept 0-based while the public methods count from 1, and change the cells through the scrolling
 * and clearing helpers. The parser state lives in members, so a sequence cut off at the end of one
 * Feed goes on in the next.
 */
#include "support/terminal_screen.h"

#include <algorithm>

namespace tallypay::testing {

TerminalScreen::TerminalScreen(int rows, int columns)
    : rows_(rows),
      columns_(columns),
      cells_(static_cast<std::size_t>(rows), std::vector<Cell>(static_cast<std::size_t>(columns))),
      scrollBottom_(rows - 1) {}

// A row outside the screen gives "". In a row of blanks find_last_not_of returns npos, and npos +
// 1 wraps to 0, so erase empties the whole text.
std::string TerminalScreen::Row(int row) const {
  if (row < 1 || row > rows_) return {};
  std::string text;
  for (const Cell& cell : cells_[row - 1]) text += cell.glyph;
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Unlike Row, a position outside the screen throws std::out_of_range: row 0 becomes -1, which
// converts to a huge index that at() refuses.
int TerminalScreen::ForegroundAt(int row, int column) const {
  return cells_.at(row - 1).at(column - 1).foreground;
}

int TerminalScreen::BackgroundAt(int row, int column) const {
  return cells_.at(row - 1).at(column - 1).background;
}

std::string TerminalScreen::Text() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) text += Row(row) + "\n";
  return text;
}

void TerminalScreen::Feed(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    switch (state_) {
      case State::text:
        if (byte == 0x1b) {
          state_ = State::escape;
          // Parameters left from the sequence before would otherwise be read as part of this one.
          sequence_.clear();
        } else if (byte < 0x20 || byte == 0x7f) {
          Control(byte);
        } else if (byte < 0x80) {
          Print(std::string(1, c));
        } else {
          // The lead byte tells how many continuation bytes follow.
          utf8_.assign(1, c);
          // Counts the bytes still to come: 0xe2 starts a three-byte character, so two more are
          // awaited before Print gets it as one glyph.
          utf8Left_ = byte >= 0xf0 ? 3 : byte >= 0xe0 ? 2 : 1;
          state_ = State::utf8;
        }
        break;
      case State::utf8:
        utf8_.push_back(c);
        if (--utf8Left_ == 0) {
          state_ = State::text;
          Print(utf8_);
        }
        break;
      case State::escape:
        Escape(byte);
        break;
      case State::escapeIntermediate:
        // ESC ( B and the like: a character set choice, which changes no text here.
        state_ = State::text;
        break;
      case State::csi:
        // A byte from 0x40 to 0x7e ends the sequence and names its function; what comes before is
        // collected. For ESC [ 5 ; 10 H, Csi gets 'H' with "5;10" in sequence_.
        if (byte >= 0x40 && byte <= 0x7e) {
          state_ = State::text;
          Csi(c);
        } else {
          sequence_.push_back(c);
        }
        break;
      case State::osc:
        // The string, a window title for instance, is swallowed unprinted. It ends with BEL or
        // with ESC and a backslash; after an ESC with another byte, the string goes on.
        if (byte == 0x07) state_ = State::text;
        if (byte == 0x1b) state_ = State::oscEscape;
        break;
      case State::oscEscape:
        state_ = byte == '\\' ? State::text : State::osc;
        break;
    }
  }
}

void TerminalScreen::Print(std::string glyph) {
  // The wrap put off by the glyph in the last column happens now, just before the next one is
  // drawn.
  if (wrapPending_) {
    wrapPending_ = false;
    column_ = 0;
    LineFeed();
  }
  std::vector<Cell>& line = cells_[row_];
  // Bold brightens the eight basic colours: colour 3 is stored as 11. The default -1 and colours
  // from 8 up stay as they are. This comes before the reverse swap, so the brightened colour is
  // the one that moves to the background.
  int foreground = foreground_ >= 0 && foreground_ < 8 && bold_ ? foreground_ + 8 : foreground_;
  int background = background_;
  if (reverse_) std::swap(foreground, background);
  const Cell cell{glyph, foreground, background};
  if (insertMode_) {
    // The cells from the cursor on shift right and the last one falls off, which keeps the row
    // columns_ wide.
    line.insert(line.begin() + column_, cell);
    line.pop_back();
  } else {
    line[column_] = cell;
  }
  lastGlyph_ = glyph;
  if (column_ == columns_ - 1) {
    // The cursor stays on the last column until another glyph comes. Thus filling the bottom right
    // cell does not scroll the screen.
    wrapPending_ = true;
  } else {
    ++column_;
  }
}

void TerminalScreen::Control(unsigned char byte) {
  switch (byte) {
    case '\r':
      column_ = 0;
      wrapPending_ = false;
      break;
    case '\n':
    case 0x0b:
    case 0x0c:
      wrapPending_ = false;
      LineFeed();
      break;
    case '\b':
      wrapPending_ = false;
      if (column_ > 0) --column_;
      break;
    case '\t':
      // Goes to the next multiple of 8 but not past the last column: from column 5 to 8, and from
      // 75 to 79 on an 80-column screen.
      column_ = std::min(columns_ - 1, (column_ / 8 + 1) * 8);
      break;
    default:
      break;  // bell and the rest
  }
}

void TerminalScreen::Escape(unsigned char byte) {
  // A two-byte sequence ends here; the cases that open a longer one set their own state below.
  state_ = State::text;
  switch (byte) {
    case '[':
      state_ = State::csi;
      break;
    case ']':
      state_ = State::osc;
      break;
    case '(':
    case ')':
    case '*':
    case '+':
    case '#':
      state_ = State::escapeIntermediate;
      break;
    case '7':
      savedRow_ = row_;
      savedColumn_ = column_;
      break;
    case '8':
      row_ = savedRow_;
      column_ = savedColumn_;
      wrapPending_ = false;
      break;
    case 'M':  // reverse index
      // On the top row of the scroll region the text moves down instead of the cursor; elsewhere
      // the cursor goes up until it meets row 0.
      if (row_ == scrollTop_) {
        ScrollDown(scrollTop_, scrollBottom_, 1);
      } else if (row_ > 0) {
        --row_;
      }
      break;
    case 'E':
      column_ = 0;
      LineFeed();
      break;
    case 'D':
      LineFeed();
      break;
    case 'c':
      *this = TerminalScreen(rows_, columns_);
      break;
    default:
      break;  // keypad modes and others that change no text
  }
}

// Reads the number at a 0-based index in sequence_ by skipping that many semicolons. With "12;40",
// index 1 gives 40; with "12" it gives the fallback.
int TerminalScreen::Parameter(std::size_t index, int fallback) const {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    start = sequence_.find(';', start);
    if (start == std::string::npos) return fallback;
    ++start;
  }
  int value = 0;
  bool any = false;
  for (std::size_t i = start; i < sequence_.size() && sequence_[i] >= '0' && sequence_[i] <= '9';
       ++i) {
    value = value * 10 + (sequence_[i] - '0');
    any = true;
  }
  // Zero counts as missing, so ESC [ 0 A moves one row just as ESC [ A does. Callers for which 0
  // is a real mode pass 0 as the fallback.
  return any && value != 0 ? value : fallback;
}

void TerminalScreen::Csi(char final) {
  // Digits, ':' and ';' can open an ordinary parameter list; a first character outside that range,
  // such as '?', marks a private sequence.
  const bool privateMode = !sequence_.empty() && (sequence_[0] < '0' || sequence_[0] > ';');
  const bool intermediate =
      std::any_of(sequence_.begin(), sequence_.end(), [](char c) { return c >= 0x20 && c < 0x30; });
  if (intermediate) return;  // soft reset, window operations: no text changes
  if (privateMode) {
    // The alternate screen starts blank; leaving it shows the main screen again.
    if (sequence_.rfind("?1049", 0) == 0 && (final == 'h' || final == 'l')) {
      for (auto& line : cells_) std::fill(line.begin(), line.end(), Cell{});
    }
    return;
  }
  // The repeat count, 1 when it is missing or zero.
  const int n = Parameter(0, 1);
  wrapPending_ = false;
  switch (final) {
    case 'H':
    case 'f':
      // Positions arrive 1-based and are clamped into the grid: "5;10" becomes row_ 4 and column_
      // 9, and "99;99" the bottom right cell. The cells are later indexed without a check, so the
      // cursor must stay inside.
      row_ = std::clamp(Parameter(0, 1) - 1, 0, rows_ - 1);
      column_ = std::clamp(Parameter(1, 1) - 1, 0, columns_ - 1);
      break;
    case 'A':
      row_ = std::max(0, row_ - n);
      break;
    case 'B':
      row_ = std::min(rows_ - 1, row_ + n);
      break;
    case 'C':
      column_ = std::min(columns_ - 1, column_ + n);
      break;
    case 'D':
      column_ = std::max(0, column_ - n);
      break;
    case 'G':
      column_ = std::clamp(n - 1, 0, columns_ - 1);
      break;
    case 'd':
      row_ = std::clamp(n - 1, 0, rows_ - 1);
      break;
    case 'J': {
      // Mode 0 clears from the cursor to the end, 1 from the start through the cursor, and other
      // values the whole screen. The cursor does not move.
      const int mode = Parameter(0, 0);
      if (mode == 0) {
        ClearCells(row_, column_, columns_ - 1);
        for (int r = row_ + 1; r < rows_; ++r) ClearCells(r, 0, columns_ - 1);
      } else if (mode == 1) {
        for (int r = 0; r < row_; ++r) ClearCells(r, 0, columns_ - 1);
        ClearCells(row_, 0, column_);
      } else {
        for (int r = 0; r < rows_; ++r) ClearCells(r, 0, columns_ - 1);
      }
      break;
    }
    case 'K': {
      const int mode = Parameter(0, 0);
      if (mode == 0) ClearCells(row_, column_, columns_ - 1);
      if (mode == 1) ClearCells(row_, 0, column_);
      if (mode == 2) ClearCells(row_, 0, columns_ - 1);
      break;
    }
    case 'X':
      // Erases n cells in place without shifting the rest. The end is inclusive, hence the - 1:
      // three cells from column 10 are 10, 11 and 12.
      ClearCells(row_, column_, std::min(columns_ - 1, column_ + n - 1));
      break;
    case '@': {
      std::vector<Cell>& line = cells_[row_];
      // Each blank put in pushes one cell off the right end, so the row keeps its width.
      for (int i = 0; i < n && column_ < columns_; ++i) {
        line.insert(line.begin() + column_, Blank());
        line.pop_back();
      }
      break;
    }
    case 'P': {
      std::vector<Cell>& line = cells_[row_];
      // Each cell taken out is made up for by a blank at the right end. A count larger than the
      // rest of the row just goes on removing blanks.
      for (int i = 0; i < n; ++i) {
        line.erase(line.begin() + column_);
        line.push_back(Blank());
      }
      break;
    }
    case 'L':
      // Inserting lines is a scroll down of the part from the cursor's row to the bottom of the
      // region; rows above the cursor and below the region stay. Outside the region nothing
      // happens.
      if (row_ >= scrollTop_ && row_ <= scrollBottom_) ScrollDown(row_, scrollBottom_, n);
      break;
    case 'M':
      if (row_ >= scrollTop_ && row_ <= scrollBottom_) ScrollUp(row_, scrollBottom_, n);
      break;
    case 'S':
      ScrollUp(scrollTop_, scrollBottom_, n);
      break;
    case 'T':
      ScrollDown(scrollTop_, scrollBottom_, n);
      break;
    case 'b':  // repeat the last character
      // Going through Print gives the repeats the current colours, insert mode and wrapping.
      for (int i = 0; i < n; ++i) Print(lastGlyph_);
      break;
    case 'r':
      scrollTop_ = std::clamp(Parameter(0, 1) - 1, 0, rows_ - 1);
      // A missing bottom means the last row, and the bottom is never above the top, as the scroll
      // helpers need. "5;20" sets rows 4 to 19.
      scrollBottom_ = std::clamp(Parameter(1, rows_) - 1, scrollTop_, rows_ - 1);
      row_ = 0;
      column_ = 0;
      break;
    case 'h':
    case 'l':
      if (Parameter(0, 0) == 4) insertMode_ = final == 'h';
      break;
    case 'm':
      SelectGraphicRendition();
      break;
    default:
      break;  // reports and the rest
  }
}

void TerminalScreen::SelectGraphicRendition() {
  std::vector<int> values;
  int value = 0;
  bool any = false;
  // The added ';' flushes the last number. It also turns an empty sequence into a single 0, so ESC
  // [ m resets the colours.
  for (const char c : sequence_ + ";") {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
    } else if (c == ';' || c == ':') {
      values.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int v = values[i];
    if (v == 0) {
      foreground_ = background_ = -1;
      bold_ = reverse_ = false;
    } else if (v == 1) {
      bold_ = true;
    } else if (v == 22) {
      bold_ = false;
    } else if (v == 7) {
      reverse_ = true;
    } else if (v == 27) {
      reverse_ = false;
    } else if (v >= 30 && v <= 37) {
      foreground_ = v - 30;
    } else if (v == 39) {
      foreground_ = -1;
    } else if (v >= 40 && v <= 47) {
      background_ = v - 40;
    } else if (v == 49) {
      background_ = -1;
    } else if (v >= 90 && v <= 97) {
      foreground_ = v - 90 + 8;
    } else if (v >= 100 && v <= 107) {
      background_ = v - 100 + 8;
    } else if ((v == 38 || v == 48) && i + 2 < values.size() && values[i + 1] == 5) {
      (v == 38 ? foreground_ : background_) = values[i + 2];
      // Steps over the 5 and the colour number, which would otherwise be taken as codes of their
      // own: in "38;5;7" the 7 would switch on reverse.
      i += 2;
    }
  }
}

void TerminalScreen::LineFeed() {
  // Scrolls only from the bottom row of the region. Below the region the cursor moves down and
  // then stops on the last row.
  if (row_ == scrollBottom_) {
    ScrollUp(scrollTop_, scrollBottom_, 1);
  } else if (row_ < rows_ - 1) {
    ++row_;
  }
}

// Erasing the top row moves the others up by one, so inserting at bottom fills the gap there. Rows
// outside top to bottom keep their place, and the number of rows stays the same.
void TerminalScreen::ScrollUp(int top, int bottom, int count) {
  for (int i = 0; i < count; ++i) {
    cells_.erase(cells_.begin() + top);
    cells_.insert(cells_.begin() + bottom,
                  std::vector<Cell>(static_cast<std::size_t>(columns_), Blank()));
  }
}

// The mirror of ScrollUp: the bottom row goes and a blank one enters at the top.
void TerminalScreen::ScrollDown(int top, int bottom, int count) {
  for (int i = 0; i < count; ++i) {
    cells_.erase(cells_.begin() + bottom);
    cells_.insert(cells_.begin() + top,
                  std::vector<Cell>(static_cast<std::size_t>(columns_), Blank()));
  }
}

// Both ends are inclusive. Cleared cells take the current background colour through Blank, so a
// coloured background can be painted by erasing.
void TerminalScreen::ClearCells(int row, int from, int to) {
  for (int c = std::max(0, from); c <= to && c < columns_; ++c) cells_[row][c] = Blank();
}

}  // namespace tallypay::testing
