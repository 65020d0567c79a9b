// ANSI art made up for the benchmarks: 80-column screens of colour changes, cursor moves, CP437
// blocks and box lines, as drawing programs save them. A fixed seed gives the same bytes in
// every run, so figures from different runs compare.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tallypay::bench {

// Screen lines without their line ends, each at most maxLineBytes long (a screen file's lines are
// cut at 255), together at least totalBytes long.
[[nodiscard]] std::vector<std::string> AnsiArtLines(std::size_t totalBytes,
                                                    std::size_t maxLineBytes = 250);

// The lines joined with CR LF: a screen file, or a stream for the interpreter.
[[nodiscard]] std::string AnsiArtText(std::size_t totalBytes, std::size_t maxLineBytes = 250);

}  // namespace tallypay::bench
