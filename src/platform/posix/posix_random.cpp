// Uniform numbers from the kernel's random source, without modulo bias.
#include "platform/posix/posix_random.h"

#include <sodium.h>

#include <cerrno>

#include "platform/io_failure.h"

namespace tallypay {

std::uint32_t PosixRandom::Uniform(std::uint32_t upper) {
  if (sodium_init() < 0) throw IoFailure{EIO, "the system gives no randomness"};
  return randombytes_uniform(upper);
}

}  // namespace tallypay
