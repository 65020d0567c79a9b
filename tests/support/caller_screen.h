// The caller's side of a run: the bytes the door sent, drawn by an 80x25 xterm-family terminal
// (libvterm) whose client shows code page 437, to compare with the local door window. The door's
// own interpreter draws the sysop's side only, so a fault of it shows here as a difference.
//
//   EXPECT_TRUE(SameDoorWindow(CallerScreen(fixture.link.output), door.Screen().Cells()));
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "doorkit/local_screen.h"
#include "support/vterm_screen.h"
#include "text/cp437.h"

namespace tallypay::testing {

[[nodiscard]] inline VtermScreen CallerTerminal(std::string_view bytes) {
  VtermScreen terminal;
  terminal.Feed(bytes);
  return terminal;
}

[[nodiscard]] inline CellBuffer CallerScreen(std::string_view bytes) {
  return CallerTerminal(bytes).Cells();
}

// Whether bytes are UTF-8 throughout (of at most three bytes a character, as code page 437's
// glyphs are), counting each character into characters when given.
[[nodiscard]] inline bool ValidUtf8(std::string_view bytes,
                                    std::map<char32_t, int>* characters = nullptr) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = lead < 0x80                    ? 1
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                                                              : 0;
    if (length == 0 || i + length > bytes.size()) return false;
    char32_t c = length == 1 ? lead : lead & (length == 2 ? 0x1F : 0x0F);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    if (characters != nullptr) ++(*characters)[c];
    i += length;
  }
  return true;
}

// Rows 1-23 as they are seen: the status rows are the sysop's alone, and a blank shows its
// background only (the two sides may disagree on the foreground or blink of an erased cell).
[[nodiscard]] inline CellBuffer DoorWindow(CellBuffer cells) {
  cells.Fill(kFirstStatusRow, kScreenRows, Cell{});
  for (int row = 1; row <= kWindowRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      Cell& cell = cells.At(column, row);
      if (cell.character == ' ' || cell.character == 0 || cell.character == 255) {
        cell = Cell{' ', static_cast<std::uint8_t>((cell.attribute & 0x70) | 7)};
      }
    }
  }
  return cells;
}

// The caller's screen shows the local door window: the same characters in the same colours in
// rows 1-23, and nothing below them (the local window scrolls at row 23, a caller's terminal
// further down). On failure: both screens and the first cells that differ (attributes as the PC
// has them: foreground + 16 x background).
[[nodiscard]] inline ::testing::AssertionResult SameDoorWindow(const CellBuffer& caller,
                                                               const CellBuffer& local) {
  const CellBuffer seen = DoorWindow(caller);
  const CellBuffer expected = DoorWindow(local);
  const bool belowEmpty = caller.RowText(kFirstStatusRow).empty() && caller.RowText(25).empty();
  if (seen == expected && belowEmpty) return ::testing::AssertionSuccess();
  // Numbered rows and cells in UTF-8, so that a screen drawn rows off shows as such.
  auto text = [](const CellBuffer& cells, int rows) {
    std::string all;
    for (int row = 1; row <= rows; ++row) {
      all += (row < 10 ? " " : "") + std::to_string(row) + "|" + Cp437ToUtf8(cells.RowText(row)) +
             "\n";
    }
    return all;
  };
  auto glyph = [](std::uint8_t character) {
    return Cp437ToUtf8(std::string(1, static_cast<char>(character)), true);
  };
  std::string differences;
  int shown = 0;
  for (int row = 1; row <= kWindowRows && shown < 8; ++row) {
    for (int column = 1; column <= kScreenColumns && shown < 8; ++column) {
      const Cell a = seen.At(column, row);
      const Cell b = expected.At(column, row);
      if (a == b) continue;
      ++shown;
      differences += "column " + std::to_string(column) + " row " + std::to_string(row) +
                     ": caller '" + glyph(a.character) + "' in " + std::to_string(a.attribute) +
                     ", local '" + glyph(b.character) + "' in " + std::to_string(b.attribute) +
                     "\n";
    }
  }
  return ::testing::AssertionFailure() << "the caller's screen:\n"
                                       << text(caller, kScreenRows) << "the local door window:\n"
                                       << text(local, kWindowRows) << differences;
}

}  // namespace tallypay::testing
