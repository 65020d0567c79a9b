// Cutting a screen file into lines.
#include "doorkit/screen_lines.h"

#include <algorithm>

#include "text/text.h"

namespace tallypay {

void ScreenLines::Append(std::string_view text) {
  if (text.empty()) return;
  lineOpen_ = true;
  line_.append(text.substr(0, kMaxTextLength - std::min(line_.size(), kMaxTextLength)));
  length_ += text.size();
  lastWasCr_ = text.back() == '\r';
}

bool ScreenLines::ShowLine() {
  const bool go = show_(line_, length_ > kMaxTextLength);
  line_.clear();
  length_ = 0;
  lineOpen_ = false;
  lastWasCr_ = false;
  shownAny_ = true;
  return go;
}

ScreenLines::Next ScreenLines::Feed(std::string_view rest) {
  bool ended = false;
  if (const auto end = rest.find('\x1a'); end != std::string_view::npos) {
    rest = rest.substr(0, end);
    ended = true;
  }
  if (ends_ == Ends::notYetSeen) {
    if (const auto first = rest.find_first_of("\r\n"); first != std::string_view::npos) {
      ends_ = rest[first] == '\n' ? Ends::lf : Ends::cr;
    }
  }
  while (!rest.empty()) {
    if (ends_ == Ends::lf) {
      const auto lf = rest.find('\n');
      Append(rest.substr(0, lf));
      if (lf == std::string_view::npos) break;
      if (lastWasCr_) {
        // The CR of a CR LF: part of the line end, not of the line.
        --length_;
        if (line_.size() > length_) line_.pop_back();
      }
      if (!ShowLine()) return Next::stopped;
      rest.remove_prefix(lf + 1);
      continue;
    }
    if (afterCr_) {
      afterCr_ = false;
      if (rest.front() == '\n') {
        rest.remove_prefix(1);
        continue;
      }
    }
    const auto cr = rest.find('\r');
    Append(rest.substr(0, cr));
    if (cr == std::string_view::npos) break;
    if (!ShowLine()) return Next::stopped;
    afterCr_ = true;
    rest.remove_prefix(cr + 1);
  }
  return ended ? Next::ended : Next::more;
}

void ScreenLines::Finish() {
  if (lineOpen_ || !shownAny_) (void)ShowLine();
}

}  // namespace tallypay
