// A screen as lines of coloured pieces, written out three ways with the same text: an ANSI screen,
// plain text (line art as ASCII) and a RIPscrip scene, each in code page 437 with CR LF line ends.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc_color.h"

namespace tallypay {

struct ArtPiece {
  std::string text;  // code page 437
  PcColor foreground = PcColor::lightGray;
  PcColor background = PcColor::black;
};

class ScreenArt {
 public:
  // A line, and what a screen of text alone (a RIP scene's) shows of it: its own text where none
  // is given.
  void Line(std::vector<ArtPiece> pieces, std::optional<std::string> text = std::nullopt);
  // A line of line art alone, which a screen of text leaves out.
  void Decoration(std::vector<ArtPiece> pieces);
  void Blank() { Line({}); }
  [[nodiscard]] std::size_t Rows() const { return lines_.size(); }
  // The lines of a screen of text, trailing blanks removed.
  [[nodiscard]] std::vector<std::string> Text() const;

  // clear: the screen starts by clearing the caller's (for the screens the door does not clear
  // before): ESC[2J and home in ANSI, a form feed in plain text.
  [[nodiscard]] std::string Ansi(bool clear) const;
  [[nodiscard]] std::string Plain(bool clear) const;
  // Each line's text as plain text shows it, trailing blanks removed.
  [[nodiscard]] std::vector<std::string> PlainLines() const;

 private:
  struct ArtLine {
    std::vector<ArtPiece> pieces;
    std::optional<std::string> text;  // nothing: a decoration
  };
  std::vector<ArtLine> lines_;
};

// A framed scene on the RIP screen, the title in a bar above the text lines, then the same lines
// in a text window below the frame for terminals that show text only. Lines of at most 75
// characters.
[[nodiscard]] std::string RipScene(std::string_view title, const std::vector<std::string>& text);

// The ASCII stand-in of a line-drawing, block or shade glyph; any other byte as it is.
[[nodiscard]] char PlainGlyph(char glyph);

}  // namespace tallypay
