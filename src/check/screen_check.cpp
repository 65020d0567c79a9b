// Checking a screen file line by line as the door shows it.
#include "check/screen_check.h"

namespace tallypay {
namespace {
// The command bar's row, below which nothing of MAIN or EXTEND may reach.
constexpr int kBarRow = 23;
}  // namespace

ScreenCheck::ScreenCheck(std::string name, bool barFollows, Findings& findings)
    : name_(std::move(name)),
      barFollows_(barFollows),
      findings_(findings),
      screen_(std::make_unique<LocalScreen>()),
      interpreter_(std::make_unique<AnsiInterpreter>(*screen_)),
      lines_([this](std::string_view line, bool cut) { return Line(line, cut); }) {
  // The door clears the screen before these.
  screen_->ClearAll();
}

bool ScreenCheck::Feed(std::string_view piece) {
  return lines_.Feed(piece) == ScreenLines::Next::more;
}

void ScreenCheck::Finish() {
  lines_.Finish();
}

bool ScreenCheck::Draw(std::string_view text) {
  bool reached = false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (screen_->Row() == kBarRow &&
        interpreter_->CurrentState() == AnsiInterpreter::State::plain &&
        (byte >= 32 || byte == '\n')) {
      reached = true;
    }
    interpreter_->WriteChar(byte);
  }
  return reached;
}

bool ScreenCheck::Line(std::string_view line, bool cut) {
  ++lineNumber_;
  if (cut) {
    findings_.Warning(name_, lineNumber_,
                      "longer than 255 characters: the door shows the first 255");
  }
  // Each line is written as DoorWriteLn writes it: the text, then CR LF.
  if (barFollows_ && !reachedBar_ && (Draw(line) || Draw("\r\n"))) {
    reachedBar_ = true;
    findings_.Warning(name_, lineNumber_,
                      "reaches row 23, where the command bar is drawn: the screen should fit "
                      "rows 1-22");
  }
  return true;
}

}  // namespace tallypay
