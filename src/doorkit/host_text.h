// Text files as hosts write them: CR LF line ends from some, LF alone from others, sometimes mixed
// in one file. A line ends at LF; a CR right before it is not part of the line. A Ctrl-Z ends the
// text, as DOS editors leave one behind.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tallypay {

// The lines of a host text file, without their line ends. A last line without a line end counts;
// an empty file has no lines.
[[nodiscard]] std::vector<std::string> SplitHostLines(std::string_view bytes);

}  // namespace tallypay
