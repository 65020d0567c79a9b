// A seeded generator of ANSI art lines.
#include "ansi_corpus.h"

#include <algorithm>
#include <cstdint>

namespace tallypay::bench {

namespace {

// xorshift64: small, fast and the same everywhere.
class Random {
 public:
  // The seed must not be zero: shifts and xors of zero give zero, so Next would return 0 for ever.
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  // 0 to n-1
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  // Below(100) gives 0 to 99, so Chance(5) holds for the draws 0 to 4.
  bool Chance(int percent) { return Below(100) < percent; }

 private:
  std::uint64_t state_;
};

// Shades, half blocks and full blocks; single and double box lines and corners.
constexpr unsigned char kBlocks[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF};
constexpr unsigned char kBoxes[] = {0xC4, 0xCD, 0xB3, 0xBA, 0xDA, 0xBF, 0xC0, 0xD9, 0xC9, 0xBB};
constexpr const char* kWords[] = {"THE",   "HARBOR", "LIGHTS", "BBS",  "node", "files",
                                  "doors", "since",  "1994",   "call", "ANSI", "sysop"};

constexpr int kColumns = 79;      // the last column stays free, so CR LF never wraps twice
constexpr int kScreenLines = 22;  // a new screen (clear and home) every so many lines
// Room kept free before a piece is added. The largest pieces take 12 bytes (a full colour change
// such as ESC[0;1;33;44m, or a run of 12 blocks) and the closing ESC[K takes 3, so 15 fit. At 250
// the last piece starts at 233 bytes or fewer, and the line ends at 248 or fewer.
constexpr std::size_t kLongestSequence = 16;

// Both colours are drawn before the form is chosen, even where one goes unused. Moving or dropping
// a draw shifts the random sequence and changes all the output after it.
std::string Sgr(Random& random) {
  const int foreground = random.Below(8);
  const int background = random.Below(8);
  switch (random.Below(4)) {
    case 0:
      return "\x1b[0;" + std::string(random.Chance(50) ? "1;" : "") + "3" +
             std::to_string(foreground) + ";4" + std::to_string(background) + "m";
    case 1:
      return "\x1b[3" + std::to_string(foreground) + "m";
    case 2:
      return "\x1b[1;3" + std::to_string(foreground) + "m";
    default:
      return "\x1b[4" + std::to_string(background) + "m";
  }
}

// The opening sequences, up to 18 bytes, go in without a look at maxBytes, so the limit needs
// maxBytes to be at least 21 with the closing ESC[K.
std::string Line(Random& random, std::size_t lineNumber, std::size_t maxBytes) {
  std::string line;
  if (lineNumber % kScreenLines == 0) line = "\x1b[0m\x1b[2J\x1b[H";
  if (random.Chance(5)) {
    line += "\x1b[" + std::to_string(2 + random.Below(20)) + ";" +
            std::to_string(1 + random.Below(8)) + "H";
  }
  int column = 1;
  while (column < kColumns && line.size() + kLongestSequence < maxBytes) {
    const int choice = random.Below(100);
    if (choice < 30) {
      line += Sgr(random);
    } else if (choice < 38) {
      // The loop condition keeps kColumns - column at 1 or more, so Below never divides by zero.
      // At column 75 the skip is 1 to 4 and column ends at 79 at most.
      const int skip = 1 + random.Below(std::min(10, kColumns - column));
      line += "\x1b[" + std::to_string(skip) + "C";
      column += skip;
    } else if (choice < 40) {
      line += random.Chance(50) ? "\x1b[s" : "\x1b[u";
    } else if (choice < 75) {
      const int run = 1 + random.Below(std::min(12, kColumns - column));
      const unsigned char glyph = kBlocks[random.Below(sizeof kBlocks)];
      for (int i = 0; i < run; ++i) {
        line.push_back(static_cast<char>(random.Chance(70) ? glyph : kBlocks[random.Below(8)]));
      }
      column += run;
    } else if (choice < 85) {
      const int run = 1 + random.Below(std::min(8, kColumns - column));
      line.append(static_cast<std::size_t>(run), static_cast<char>(kBoxes[random.Below(10)]));
      column += run;
    } else {
      std::string word = kWords[random.Below(12)];
      word += ' ';
      // At column 76 "HARBOR " would reach 83, so it is cut to the 3 characters "HAR" and column
      // becomes 79.
      if (column + static_cast<int>(word.size()) > kColumns) word.resize(kColumns - column);
      line += word;
      column += static_cast<int>(word.size());
    }
  }
  if (random.Chance(10)) line += "\x1b[K";
  return line;
}

}  // namespace

std::vector<std::string> AnsiArtLines(std::size_t totalBytes, std::size_t maxLineBytes) {
  Random random(0x5EED'7A11'9A7EULL);
  std::vector<std::string> lines;
  std::size_t size = 0;
  while (size < totalBytes) {
    lines.push_back(Line(random, lines.size(), maxLineBytes));
    // The 2 stands for the CR LF that AnsiArtText adds.
    size += lines.back().size() + 2;
  }
  return lines;
}

std::string AnsiArtText(std::size_t totalBytes, std::size_t maxLineBytes) {
  std::string text;
  // The loop in AnsiArtLines stops with the line that reaches totalBytes, so the text passes it by
  // less than one line and the reserve covers it.
  text.reserve(totalBytes + maxLineBytes);
  for (const std::string& line : AnsiArtLines(totalBytes, maxLineBytes)) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace tallypay::bench
