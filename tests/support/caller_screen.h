// The caller's side of a run: the bytes the door sent, rendered as an ANSI terminal of 80
// columns shows them (the door's own interpreter on a fresh screen), to compare with the local
// door window.
#pragma once

#include <string>
#include <string_view>

#include "doorkit/ansi_interpreter.h"
#include "doorkit/local_screen.h"

namespace tallypay::testing {

[[nodiscard]] inline CellBuffer CallerScreen(std::string_view bytes) {
  LocalScreen screen;
  AnsiInterpreter terminal{screen};
  terminal.Write(bytes);
  return screen.Cells();
}

// Rows 1-23 only: the status rows are the sysop's alone.
[[nodiscard]] inline CellBuffer DoorWindow(CellBuffer cells) {
  cells.Fill(kFirstStatusRow, kScreenRows, Cell{});
  return cells;
}

}  // namespace tallypay::testing
