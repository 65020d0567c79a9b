// A screen file as the door shows it: cut into lines by the door's own splitter and drawn by its
// own ANSI interpreter, to find lines the door cuts and, for the screens the main menu's command
// bar follows, text that reaches the bar's row.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "check/findings.h"
#include "doorkit/ansi_interpreter.h"
#include "doorkit/local_screen.h"
#include "doorkit/screen_lines.h"

namespace tallypay {

class ScreenCheck {
 public:
  // barFollows: MAIN and EXTEND, under which the door draws its command bar on row 23.
  ScreenCheck(std::string name, bool barFollows, Findings& findings);
  ScreenCheck(const ScreenCheck&) = delete;
  ScreenCheck& operator=(const ScreenCheck&) = delete;

  // One piece of the file as read; false once the door would stop reading (a Ctrl-Z).
  bool Feed(std::string_view piece);
  void Finish();

 private:
  bool Line(std::string_view line, bool cut);
  // Draws the text as the door writes it; true when it put a glyph on row 23 or scrolled.
  bool Draw(std::string_view text);

  std::string name_;
  bool barFollows_;
  Findings& findings_;
  std::size_t lineNumber_ = 0;
  bool reachedBar_ = false;
  std::unique_ptr<LocalScreen> screen_;
  std::unique_ptr<AnsiInterpreter> interpreter_;
  ScreenLines lines_;
};

}  // namespace tallypay
