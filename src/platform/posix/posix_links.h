// The caller's link on Linux, chosen by TALLYPAY_LINK: a terminal device opened as a serial port,
// "stdio", "fd:N" (an inherited descriptor), or "tcp:HOST:PORT" (a connection to a port the host
// listens on); unset, COMn of the drop file is /dev/ttyS(n-1).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/link.h"

namespace tallypay {

// consoleFd: the sysop's console terminal, or -1; a link that is the console is refused.
[[nodiscard]] std::unique_ptr<LinkOpener> MakeLinkOpener(std::optional<std::string> linkSpec,
                                                         int consoleFd);

// True when the link named by the form is the process's standard input or output, so the console
// must be somewhere else.
[[nodiscard]] bool LinkUsesStandardStreams(const std::optional<std::string>& linkSpec);

}  // namespace tallypay
