// The caller's link on Linux, chosen by TALLYPAY_LINK: a terminal device opened as a serial port,
// "stdio", "fd:N" (an inherited descriptor), "door32" (the descriptor DOOR32.SYS names), or
// "tcp:HOST:PORT" (a connection to a port the host listens on); unset, DOOR32.SYS's handle where
// its comm type puts the caller there, else a call the drop file marks local is the caller on the
// standard streams and COMn of the drop file is /dev/ttyS(n-1).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/console.h"
#include "platform/link.h"

namespace tallypay {

// console: the sysop's console, or nothing. A link that is the console's terminal is refused, and
// the console withdrawn: it is the caller's, and must show the caller nothing.
[[nodiscard]] std::unique_ptr<LinkOpener> MakeLinkOpener(std::optional<std::string> linkSpec,
                                                         Console* console);

// True when writing to fd could put bytes on the caller's screen: fd is the link the form names,
// or (when the standard streams may be the caller's, as under every Linux host) the same
// terminal, socket or pipe as stdin or stdout.
[[nodiscard]] bool MayReachCaller(int fd, const std::optional<std::string>& linkSpec,
                                  bool standardStreamsMayBeCallers);

}  // namespace tallypay
