// Telling TALLYPAY_LINK's forms apart.
#include "platform/link_form.h"

namespace tallypay {

// Takes a link setting apart as plain text, with an empty optional for a form that does not fit.
std::string_view WithoutTelnet(std::string_view form) {
  if (form.size() > kTelnetSuffix.size() && form.ends_with(kTelnetSuffix)) {
    form.remove_suffix(kTelnetSuffix.size());
  }
  return form;
}

std::optional<int> DescriptorNumber(std::string_view form) {
  // Twelve characters leave at most nine digits after "fd:", so the largest number, 999999999,
  // cannot overflow an int.
  if (form.rfind("fd:", 0) != 0 || form.size() == 3 || form.size() > 12) return std::nullopt;
  int number = 0;
  for (const char c : form.substr(3)) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

std::optional<std::pair<std::string, std::string>> TcpHostPort(std::string_view target) {
  // The last colon splits, since an IPv6 host has its own: "[::1]:23" gives "::1" and "23".
  const std::size_t colon = target.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == target.size()) {
    return std::nullopt;
  }
  std::string host(target.substr(0, colon));
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  return std::make_pair(std::move(host), std::string(target.substr(colon + 1)));
}

}  // namespace tallypay
