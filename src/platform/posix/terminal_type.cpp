// Looking a terminal type up in terminfo. Kept apart: term.h defines the capability names
// (lines, columns, bell...) as macros for every line after it.
#include "platform/posix/terminal_type.h"

#include <curses.h>
#include <term.h>

namespace tallypay {

bool KnownTerminalType(const std::string& type, int fd) {
  TERMINAL* const before = cur_term;
  int error = 0;
  if (setupterm(type.c_str(), fd, &error) != OK) return false;
  // The description was loaded only to learn that it exists.
  TERMINAL* const loaded = set_curterm(before);
  del_curterm(loaded);
  return true;
}

}  // namespace tallypay
