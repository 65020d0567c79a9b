// QR codes read back as a phone's camera reads them, by zbar (a reader nobody here wrote): from a
// picture of the cells, each cell two modules high, dark and light by the colours a terminal
// shows.
#pragma once

#include <string>
#include <vector>

#include "support/vterm_screen.h"

namespace tallypay::testing {

// What each QR code on the caller's screen says, as libvterm draws it: every half block and blank
// in the colours of its cell (other characters count as their background).
[[nodiscard]] std::vector<std::string> QrCodesOnScreen(const VtermScreen& screen);

// What each QR code in half-block rows (code page 437 223, 220, 219 and blanks, drawn dark on
// light) says.
[[nodiscard]] std::vector<std::string> QrCodesInRows(const std::vector<std::string>& rows);

}  // namespace tallypay::testing
