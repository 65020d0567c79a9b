// The system's randomness as the door takes it for order numbers.
#include "platform/posix/posix_random.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "orders/order_facts.h"

namespace tallypay {
namespace {

TEST(PosixRandom, EveryNumberBelowTheBoundAndOrderNumbersDoNotRepeat) {
  PosixRandom random;
  std::set<std::uint32_t> drawn;
  for (int i = 0; i < 2000; ++i) {
    const std::uint32_t n = random.Uniform(31);
    ASSERT_LT(n, 31u);
    drawn.insert(n);
  }
  EXPECT_EQ(drawn.size(), 31u);
  std::set<std::string> numbers;
  for (int i = 0; i < 2000; ++i) numbers.insert(NewOrderNumber(random));
  EXPECT_EQ(numbers.size(), 2000u);
}

}  // namespace
}  // namespace tallypay
