// How a screen file is cut into the lines the door shows, fed a piece at a time so that a file's
// length costs no memory. A line ends at CR, with an LF right after it belonging to the line end;
// an LF elsewhere is an ordinary character. A file whose first line end is an LF alone (what
// Linux editors write) has its lines end at LF instead, a CR right before it belonging to the line
// end. Past 255 characters the line is cut and the rest skipped. Ctrl-Z marks the end of the
// file. Even an empty file shows one (empty) line.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tallypay {

class ScreenLines {
 public:
  // One line to show, without its line end; cut: it went on past 255 characters. False stops
  // the file there.
  using Show = std::function<bool(std::string_view line, bool cut)>;
  explicit ScreenLines(Show show) : show_(std::move(show)) {}

  enum class Next { more, ended, stopped };
  // One piece of the file as read: more wanted, the file ended at a Ctrl-Z, or show stopped it.
  [[nodiscard]] Next Feed(std::string_view piece);
  // At the end of the file: the last line when no line end ended it, or an empty file's one line.
  void Finish();

 private:
  // Which byte ends a line, known from the file's first line end.
  enum class Ends { notYetSeen, cr, lf };

  void Append(std::string_view text);
  bool ShowLine();

  Show show_;
  Ends ends_ = Ends::notYetSeen;
  std::string line_;        // at most 255 characters of the line
  std::size_t length_ = 0;  // of the line so far, cut or not
  bool lineOpen_ = false;   // bytes of a line not shown yet
  bool shownAny_ = false;
  bool afterCr_ = false;    // the last byte was the CR that ended a line
  bool lastWasCr_ = false;  // the last byte of the open line is a CR
};

}  // namespace tallypay
