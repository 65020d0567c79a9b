// Writing a screen's lines as ANSI, as plain text and as a RIPscrip scene.
#include "check/screen_art.h"

#include <algorithm>
#include <optional>

#include "doorkit/ansi_interpreter.h"
#include "text/text.h"

namespace tallypay {
namespace {

constexpr std::string_view kCrLf = "\r\n";

// RIPscrip numbers: two base-36 digits.
std::string Mega(int value) {
  constexpr std::string_view digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  return {digits[static_cast<std::size_t>(value / 36)],
          digits[static_cast<std::size_t>(value % 36)]};
}

// Text as a RIP command's argument: the command characters escaped.
std::string RipText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\' || c == '|' || c == '!') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

bool PlainBlanks(const ArtPiece& piece) {
  return piece.background == PcColor::black &&
         piece.text.find_first_not_of(' ') == std::string::npos;
}

}  // namespace

void ScreenArt::Line(std::vector<ArtPiece> pieces, std::optional<std::string> text) {
  if (!text) {
    text.emplace();
    for (const ArtPiece& piece : pieces) *text += piece.text;
  }
  lines_.push_back({std::move(pieces), std::move(text)});
}

void ScreenArt::Decoration(std::vector<ArtPiece> pieces) {
  lines_.push_back({std::move(pieces), std::nullopt});
}

std::vector<std::string> ScreenArt::Text() const {
  std::vector<std::string> out;
  for (const ArtLine& line : lines_) {
    if (!line.text) continue;
    std::string text = *line.text;
    text.erase(text.find_last_not_of(' ') + 1);
    out.push_back(std::move(text));
  }
  return out;
}

char PlainGlyph(char glyph) {
  const auto byte = static_cast<unsigned char>(glyph);
  if (byte < 176 || byte > 223) return glyph;
  // Shades and blocks 176-178, 219-223; the single and double lines between.
  if (byte <= 178 || byte >= 219) return ' ';
  switch (byte) {
    case 179:
    case 180:
    case 181:
    case 182:
    case 185:
    case 186:
    case 195:
    case 198:
    case 199:
    case 204:
      return byte == 179 || byte == 186 ? '|' : '+';
    case 196:
      return '-';
    case 205:
      return '=';
    default:
      return '+';
  }
}

std::string ScreenArt::Ansi(bool clear) const {
  std::string out;
  std::optional<std::uint8_t> current;
  for (std::size_t n = 0; n < lines_.size(); ++n) {
    if (n == 0) {
      if (clear) out += "\x1b[2J\x1b[1;1H";  // clear, then home on every terminal
      out += "\x1b[0m";
    }
    for (const ArtPiece& piece : lines_[n].pieces) {
      const std::uint8_t attribute = AttributeOf(piece.foreground, piece.background);
      // Blanks on black look the same in any foreground.
      const bool asBefore =
          current && (*current == attribute ||
                      (PlainBlanks(piece) && BackgroundOf(*current) == PcColor::black));
      if (!asBefore) {
        out += BuildSgr(attribute);
        current = attribute;
      }
      out += piece.text;
    }
    if (n + 1 == lines_.size()) out += "\x1b[0m";
    out += kCrLf;
  }
  return out;
}

std::vector<std::string> ScreenArt::PlainLines() const {
  std::vector<std::string> out;
  for (const ArtLine& line : lines_) {
    std::string text;
    for (const ArtPiece& piece : line.pieces) {
      for (const char c : piece.text) text.push_back(PlainGlyph(c));
    }
    text.erase(text.find_last_not_of(' ') + 1);
    out.push_back(text);
  }
  return out;
}

std::string ScreenArt::Plain(bool clear) const {
  std::string out = clear ? "\f" : "";
  for (const std::string& line : PlainLines()) out += line + std::string(kCrLf);
  return out;
}

std::string RipScene(std::string_view title, const std::vector<std::string>& text) {
  constexpr int kTop = 40;
  constexpr int kLowest = 330;  // of the 350 rows
  const int lines = std::max<int>(1, static_cast<int>(text.size()));
  const int step = std::min(14, (kLowest - kTop) / lines);
  const int bottom = kTop + step * lines + 8;
  std::string out = "!|*|Y00000100|=00000001";
  out += kCrLf;
  // The title bar: blue fill, yellow text.
  out += "!|S0101|B0000" + Mega(639) + Mega(26) + "|c0E|@" + Mega(16) + Mega(9) +
         RipText(TrimBlanks(title));
  out += kCrLf;
  // The frame, then the text in white, one text command a line.
  out += "!|c0B|R" + Mega(8) + Mega(kTop - 8) + Mega(631) + Mega(bottom) + "|c0F";
  out += kCrLf;
  for (std::size_t n = 0; n < text.size(); ++n) {
    if (TrimBlanks(text[n]).empty()) continue;
    out += "!|@" + Mega(24) + Mega(kTop + step * static_cast<int>(n)) + RipText(text[n]);
    out += kCrLf;
  }
  // A text window from text row 32 down to the last, the whole width, wrapping.
  out += "!|w00" + Mega(32) + Mega(79) + Mega(42) + "10|#|#|#";
  out += kCrLf;
  for (const std::string& line : text) out += line + std::string(kCrLf);
  return out;
}

}  // namespace tallypay
