// Any bytes through the local ANSI interpreter: never a write outside the screen, the cursor
// always inside the door window, the pending sequence never past 255 bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "doorkit/ansi_interpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tallypay;
  LocalScreen screen;
  screen.PutAt(1, 24, "status", 112);
  AnsiInterpreter interpreter(screen);
  // Split the input in two writes at its first byte's value, as sequences may be split.
  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  interpreter.Write(bytes.substr(0, cut));
  interpreter.Write(bytes.substr(cut));
  if (screen.Column() < 1 || screen.Column() > kScreenColumns || screen.Row() < 1 ||
      screen.Row() > kWindowRows || interpreter.PendingEscape().size() > 255 ||
      screen.Cells().RowText(24) != "status") {
    std::abort();
  }
  return 0;
}
