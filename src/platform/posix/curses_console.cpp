// ncurses console.
#include "platform/posix/curses_console.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cwchar>
#include <string>

#include "platform/posix/terminal_type.h"
#include "text/cp437.h"

namespace tallypay {

namespace {

// PC colour number to curses colour.
constexpr short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The sysop's keys as the terminal reports them, to PC scan codes.
int ScanCodeOf(wint_t key) {
  // A key without a scan code here gives -1, and TakeKeys then checks it for Backspace and Enter
  // before dropping it.
  switch (key) {
    case KEY_F(6):
      return 64;
    case KEY_F(7):
      return 65;
    case KEY_F(9):
      return 67;
    case KEY_F(10):
      return 68;
    case KEY_HOME:
      return 71;
    default:
      return -1;
  }
}

constexpr int kAltDScanCode = 32;

}  // namespace

Result<std::unique_ptr<CursesConsole>> CursesConsole::Open(int inFd, int outFd, bool ownDescriptors,
                                                           int reportFd, int withdrawnReportFd) {
  std::unique_ptr<CursesConsole> console(new CursesConsole());
  console->inFd_ = inFd;
  console->outFd_ = outFd;
  console->ownDescriptors_ = ownDescriptors;
  console->reportFd_ = reportFd;
  console->withdrawnReportFd_ = withdrawnReportFd;
  // Separate FILE objects over duplicates, so closing them never closes the caller's streams.
  console->in_ = ::fdopen(::fcntl(inFd, F_DUPFD_CLOEXEC, 0), "r");
  console->out_ = ::fdopen(::fcntl(outFd, F_DUPFD_CLOEXEC, 0), "w");
  if (console->in_ == nullptr || console->out_ == nullptr) {
    return Failure{"cannot open the console terminal"};
  }
  const char* term = std::getenv("TERM");
  console->terminalType_ = term != nullptr && *term != '\0' ? term : "vt100";
  // Looked up now, so that an unknown type is a start-up failure.
  if (!KnownTerminalType(console->terminalType_, outFd)) {
    return Failure{"the console terminal type is not known (TERM)"};
  }
  return console;
}

bool CursesConsole::Started() {
  if (closed_ || withdrawn_) return false;
  if (screen_ != nullptr) {
    set_term(screen_);
    return true;
  }
  // Not before now: a console that is withdrawn first (it was the caller's terminal) has not
  // switched the screen, rung or drawn there.
  screen_ = newterm(terminalType_.c_str(), out_, in_);
  if (screen_ == nullptr) {
    withdrawn_ = true;
    return false;
  }
  set_term(screen_);
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(100);
  SetUpColours();
  erase();
  return true;
}

CursesConsole::~CursesConsole() {
  Close();
}

void CursesConsole::SetUpColours() {
  if (!has_colors()) return;
  start_color();
  // Sixteen foregrounds on eight backgrounds take pairs 1 to 128; pair 0 is reserved by curses,
  // hence 129.
  fullColour_ = COLORS >= 16 && COLOR_PAIRS >= 129;
  const int foregrounds = fullColour_ ? 16 : 8;
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < foregrounds; ++foreground) {
      // Bright colours sit eight above their dark forms: PC colour 12 takes entry 4, COLOR_RED
      // (1), and becomes 9.
      const short fg = static_cast<short>(kCursesColor[foreground & 7] + (foreground >= 8 ? 8 : 0));
      init_pair(static_cast<short>(1 + foreground + foregrounds * background), fg,
                kCursesColor[background]);
    }
  }
}

// Must number pairs exactly as SetUpColours does. Attribute 0x1E (foreground 14, background 1)
// gives pair 31 with full colour, otherwise pair 15 with bold standing in for brightness.
short CursesConsole::PairFor(std::uint8_t attribute, int* extra) const {
  const int foreground = attribute & 15;
  const int background = (attribute >> 4) & 7;
  *extra = (attribute & 0x80) ? A_BLINK : 0;
  if (!has_colors()) {
    if (background != 0) *extra |= A_REVERSE;
    if (foreground >= 8) *extra |= A_BOLD;
    return 0;
  }
  if (fullColour_) return static_cast<short>(1 + foreground + 16 * background);
  if (foreground >= 8) *extra |= A_BOLD;
  return static_cast<short>(1 + (foreground & 7) + 8 * background);
}

void CursesConsole::Present(const CellBuffer& cells, int column, int row, bool visible) {
  if (!Started()) return;
  // A terminal resized since (ncurses has taken the new size with KEY_RESIZE) is drawn afresh.
  if (LINES != presentedLines_ || COLS != presentedColumns_) {
    presentedLines_ = LINES;
    presentedColumns_ = COLS;
    havePresented_ = false;
    erase();
  }
  // Smaller than the PC's screen: what fits is shown, and the last line says what is missing
  // (below the cells when there is room for it there).
  const bool small = LINES < kScreenRows || COLS < kScreenColumns;
  const int noticeRow = small ? std::min(LINES, kScreenRows + 1) : 0;
  const int rows = std::min(small && noticeRow == LINES ? LINES - 1 : LINES, kScreenRows);
  const int columns = std::min(COLS, kScreenColumns);
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) {
      const Cell& cell = cells.At(c, r);
      if (havePresented_ && shown_.At(c, r) == cell) continue;
      wchar_t glyph[2] = {static_cast<wchar_t>(kCp437Glyphs[cell.character]), L'\0'};
      int extra = 0;
      const short pair = PairFor(cell.attribute, &extra);
      cchar_t wide{};
      setcchar(&wide, glyph, static_cast<attr_t>(extra), pair, nullptr);
      mvadd_wch(r - 1, c - 1, &wide);
    }
  }
  if (small) {
    const std::string notice = "Console " + std::to_string(COLS) + "x" + std::to_string(LINES) +
                               ": Tallypay needs 80x25 to show its whole screen";
    attr_set(A_REVERSE, 0, nullptr);
    mvaddnstr(noticeRow - 1, 0, notice.c_str(), COLS);
    attr_set(A_NORMAL, 0, nullptr);
    clrtoeol();
  }
  shown_ = cells;
  havePresented_ = true;
  curs_set(visible ? 1 : 0);
  if (row >= 1 && row <= rows && column >= 1 && column <= columns) move(row - 1, column - 1);
  refresh();
}

void CursesConsole::Beep() {
  if (Started()) beep();
}

void CursesConsole::TakeKeys() {
  if (!Started()) return;
  wint_t key = 0;
  for (int result = get_wch(&key); result != ERR; result = get_wch(&key)) {
    if (result == KEY_CODE_YES) {
      if (const int code = ScanCodeOf(key); code >= 0) {
        keys_.push_back(0);
        keys_.push_back(static_cast<std::uint8_t>(code));
      } else if (key == KEY_BACKSPACE) {
        keys_.push_back(8);
      } else if (key == KEY_ENTER) {
        keys_.push_back(13);
      }
      continue;
    }
    if (key == 27) {
      // Alt+D arrives as ESC d; ESC alone stays ESC (chat ends on it).
      wint_t next = 0;
      const int more = get_wch(&next);
      if (more == OK && (next == 'd' || next == 'D')) {
        keys_.push_back(0);
        keys_.push_back(kAltDScanCode);
        continue;
      }
      keys_.push_back(27);
      if (more == ERR) continue;
      if (more == KEY_CODE_YES) {
        unget_wch(next);  // not ours: let the loop see it again
        continue;
      }
      key = next;
    }
    if (key == 127) {
      keys_.push_back(8);
      continue;
    }
    if (key == '\n') key = '\r';
    // A character outside code page 437, or a NUL, is no key the door can use.
    if (const unsigned char byte = Cp437FromUnicode(static_cast<char32_t>(key)); byte != 0) {
      keys_.push_back(byte);
    }
  }
}

bool CursesConsole::KeyWaiting() {
  if (keys_.empty()) TakeKeys();
  return !keys_.empty();
}

std::uint8_t CursesConsole::ReadKey() {
  if (keys_.empty()) TakeKeys();
  // An empty queue also gives 0, the same byte that leads a scan code, so ask KeyWaiting first to
  // tell them apart.
  if (keys_.empty()) return 0;
  const std::uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

void CursesConsole::Suspend(std::string_view notice) {
  if (!Started()) return;
  def_prog_mode();
  endwin();
  std::string text = Cp437ToUtf8(notice);
  text += "\r\n";
  (void)!::write(outFd_, text.data(), text.size());
}

void CursesConsole::Resume() {
  if (!Started()) return;
  reset_prog_mode();
  clearok(curscr, TRUE);
  havePresented_ = false;
  erase();
  refresh();
}

void CursesConsole::Withdraw() {
  withdrawn_ = true;
  // Its terminal, and the stderr that was taken for the sysop's with it, may be the caller's.
  reportFd_ = withdrawnReportFd_;
}

bool CursesConsole::ReportAfterClose(std::string_view message) {
  if (withdrawn_ && reportFd_ < 0) return false;
  reports_.emplace_back(message);
  return true;
}

void CursesConsole::Close() {
  if (closed_) return;
  closed_ = true;
  if (screen_ != nullptr) {
    set_term(screen_);
    curs_set(1);
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
  }
  if (in_ != nullptr) ::fclose(in_);
  if (out_ != nullptr) ::fclose(out_);
  in_ = out_ = nullptr;
  // On the console's terminal itself when stderr is not the sysop's: it is the sysop's screen.
  const int reportTo = reportFd_ >= 0 ? reportFd_ : (withdrawn_ ? -1 : outFd_);
  for (const std::string& report : reports_) {
    const std::string line = report + (reportFd_ >= 0 ? "\n" : "\r\n");
    (void)!::write(reportTo, line.data(), line.size());
  }
  reports_.clear();
  if (ownDescriptors_) {
    ::close(inFd_);
    if (outFd_ != inFd_) ::close(outFd_);
  }
}

}  // namespace tallypay
