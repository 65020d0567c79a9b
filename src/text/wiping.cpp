// Wiping and locking with libsodium, which is built not to have its wipes optimised away.
#include "text/wiping.h"

#include <sodium.h>

#include <array>

namespace tallypay {

namespace {

// Deeper than the door's calls go (its forms use some 40 KiB), and little to wipe at once.
constexpr std::size_t kStackDepth = 128 * 1024;

}  // namespace

void WipeBytes(void* data, std::size_t size) {
  sodium_memzero(data, size);
}

void Wipe(std::string& text) {
  // The buffer has room for capacity() bytes and the terminating zero.
  sodium_memzero(text.data(), text.capacity());
  text.clear();
}

// Not inlined: its frame must lie below the caller's.
[[gnu::noinline]] void WipeStackBelow() {
  std::array<unsigned char, kStackDepth> below;
  sodium_memzero(below.data(), below.size());
}

[[gnu::noinline]] bool KeepStackBelowOutOfSwap() {
  std::array<unsigned char, kStackDepth> below;
  // The pages must be there to be locked: the stack grows into them as they are written.
  sodium_memzero(below.data(), below.size());
  return sodium_mlock(below.data(), below.size()) == 0;
}

bool KeepOutOfSwap(const void* data, std::size_t size) {
  return sodium_mlock(const_cast<void*>(data), size) == 0;
}

}  // namespace tallypay
