// Cutting a screen file into lines.
#include "doorkit/screen_lines.h"

#include <algorithm>

#include "text/text.h"

namespace tallypay {

bool ScreenLines::ShowLine() {
  const bool go = show_(line_, length_ > kMaxTextLength);
  line_.clear();
  length_ = 0;
  return go;
}

ScreenLines::Next ScreenLines::Feed(std::string_view rest) {
  bool ended = false;
  if (const auto end = rest.find('\x1a'); end != std::string_view::npos) {
    rest = rest.substr(0, end);
    ended = true;
  }
  while (!rest.empty()) {
    if (afterCr_) {
      afterCr_ = false;
      if (rest.front() == '\n') {
        rest.remove_prefix(1);
        continue;
      }
    }
    const auto cr = rest.find('\r');
    const std::string_view text = rest.substr(0, cr);
    if (!text.empty()) {
      lineOpen_ = true;
      line_.append(text.substr(0, kMaxTextLength - std::min(line_.size(), kMaxTextLength)));
      length_ += text.size();
    }
    if (cr == std::string_view::npos) break;
    lineOpen_ = false;
    shownAny_ = true;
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
