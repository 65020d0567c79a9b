// The local Stripe stand-in (checkout/tests/stripe_standin.py) as a process of the test's: started
// on a free port of 127.0.0.1, played as the caller's browser through its control paths, stopped
// when the test is done.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tallypay::testing {

class StripeStandin {
 public:
  // The key the stand-in takes.
  static constexpr std::string_view kKey = "sk_test_tallypay_standin";

  // Starts the stand-in's script (its path in the source tree); Running() says whether it
  // listens.
  explicit StripeStandin(const std::filesystem::path& script);
  StripeStandin(const StripeStandin&) = delete;
  StripeStandin& operator=(const StripeStandin&) = delete;
  ~StripeStandin();

  [[nodiscard]] bool Running() const { return port_ > 0; }
  // http://127.0.0.1:PORT, for TALLYPAY_STRIPE_API.
  [[nodiscard]] std::string Address() const;
  // A POST of the form fields (URL-encoded here) to a control path such as /_standin/complete;
  // the reply's status code and body (0 when no reply came).
  std::pair<int, std::string> Post(std::string_view path,
                                   const std::vector<std::pair<std::string, std::string>>& form);

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace tallypay::testing
