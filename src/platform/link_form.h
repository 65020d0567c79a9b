// The forms TALLYPAY_LINK takes, told apart without opening anything: a terminal device path,
// "stdio", "fd:N", "door32" (the handle DOOR32.SYS names), "tcp:HOST:PORT", each optionally
// followed by ",telnet".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tallypay {

inline constexpr std::string_view kTelnetSuffix = ",telnet";
inline constexpr std::string_view kDoor32 = "door32";

// The form without a trailing ",telnet".
[[nodiscard]] std::string_view WithoutTelnet(std::string_view form);

// "fd:N" with N a descriptor number, or nothing.
[[nodiscard]] std::optional<int> DescriptorNumber(std::string_view form);

// The host and port of a tcp: form's target (what follows "tcp:"), a bracketed IPv6 host
// unbracketed; nothing when either is missing.
[[nodiscard]] std::optional<std::pair<std::string, std::string>> TcpHostPort(
    std::string_view target);

}  // namespace tallypay
